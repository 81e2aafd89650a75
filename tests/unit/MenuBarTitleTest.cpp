/*
 * Checks how menuBarTitle joins the title and artist of a NowPlaying record and clips the result,
 * with one parameterised test over a table. Each row fills only those two fields. Together the
 * rows fix a limit of 30 user-perceived characters: a longer text keeps its first 29, loses the
 * spaces at its ends and gets an ellipsis.
 */
#include "MenuBarTitle.h"
#include "QtPrinters.h"

#include <gtest/gtest.h>

namespace {

using namespace Qt::StringLiterals;

struct TitleCase {
    const char* name;
    std::optional<QString> title;
    std::optional<QString> artist;
    // nullopt where there must be no text at all: an absent or empty title gives none, even when
    // the artist is known.
    std::optional<QString> expected;
};

void PrintTo(const TitleCase& c, std::ostream* os)
{
    *os << c.name;
}

class MenuBarTitleTest : public testing::TestWithParam<TitleCase> {};

TEST_P(MenuBarTitleTest, JoinsAndClipsByUserPerceivedCharacters)
{
    const NowPlaying record{.title = GetParam().title, .artist = GetParam().artist};
    const std::optional<QString> title = menuBarTitle(record);
    // An assertion that ends the test, since the comparison below dereferences both optionals
    // after testing only one of them.
    ASSERT_EQ(title.has_value(), GetParam().expected.has_value());
    if (title) {
        EXPECT_EQ(title->toStdU16String(), GetParam().expected->toStdU16String());
    }
}

QString repeated(const QString& text, int times)
{
    return text.repeated(times);
}

// With 28 letters in front, the next character is the 29th, the last that a clipped text keeps.
const QString a28 = repeated(u"a"_s, 28);
const QString eAcute = u"e\u0301"_s;             // e + combining acute accent: one character
// Eight UTF-16 code units: three surrogate pairs and two joiners. A limit counted in code units
// would cut inside it.
const QString family = u"👨\u200d👩\u200d👧"_s;   // an emoji ZWJ sequence: one character
const QString flag = u"🇫🇷"_s;                   // two regional indicators: one character

// The limit applies to the joined text: 25 letters and the three characters of the separator make
// 28, so "B" is the 29th and "and" is cut. Leading spaces are counted before they are trimmed: two
// spaces and 27 letters fill the 29, and 27 letters remain. The last argument names each test
// after its row, so the names must be unique and hold no spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(
    Titles, MenuBarTitleTest,
    testing::Values(
        TitleCase{"titleAndArtist", u"Song"_s, u"Band"_s, u"Song \u2014 Band"_s},
        TitleCase{"titleAlone", u"Song"_s, std::nullopt, u"Song"_s},
        TitleCase{"noTitle", std::nullopt, u"Band"_s, std::nullopt},
        TitleCase{"emptyTitle", u""_s, u"Band"_s, std::nullopt},
        TitleCase{"thirtyKeptWhole", repeated(u"a"_s, 30), std::nullopt, repeated(u"a"_s, 30)},
        TitleCase{"thirtyOneClipped", repeated(u"a"_s, 31), std::nullopt, repeated(u"a"_s, 29) + u"…"_s},
        TitleCase{"artistCountsTowardsTheLimit", repeated(u"a"_s, 25), u"Band"_s,
                  repeated(u"a"_s, 25) + u" \u2014 B…"_s},
        TitleCase{"spaceAsTwentyNinthKeptIsTrimmed", a28 + u" bc"_s, std::nullopt, a28 + u"…"_s},
        TitleCase{"tabAsTwentyNinthKeptIsTrimmed", a28 + u"\tbc"_s, std::nullopt, a28 + u"…"_s},
        TitleCase{"severalSpacesTrimmed", repeated(u"a"_s, 26) + u" \u00a0\u3000bc"_s, std::nullopt,
                  repeated(u"a"_s, 26) + u"…"_s},
        TitleCase{"lineBreakAsTwentyNinthKept", a28 + u"\nbc"_s, std::nullopt, a28 + u"\n…"_s},
        TitleCase{"leadingSpacesOfAClippedTitleTrimmed", u"  "_s + repeated(u"a"_s, 29), std::nullopt,
                  repeated(u"a"_s, 27) + u"…"_s},
        TitleCase{"leadingSpacesOfAShortTitleKept", u"  Song"_s, std::nullopt, u"  Song"_s},
        TitleCase{"combiningAccentIsOneCharacter", repeated(eAcute, 30), std::nullopt, repeated(eAcute, 30)},
        TitleCase{"combiningAccentClippedWhole", repeated(eAcute, 31), std::nullopt, repeated(eAcute, 29) + u"…"_s},
        TitleCase{"emojiSequenceIsOneCharacter", repeated(family, 30), std::nullopt, repeated(family, 30)},
        TitleCase{"emojiSequenceNeverSplit", a28 + family + u"bc"_s, std::nullopt, a28 + family + u"…"_s},
        TitleCase{"flagIsOneCharacter", repeated(flag, 30), std::nullopt, repeated(flag, 30)},
        TitleCase{"flagsClippedWhole", repeated(flag, 31), std::nullopt, repeated(flag, 29) + u"…"_s}),
    [](const testing::TestParamInfo<TitleCase>& param) { return std::string(param.param.name); });

}  // namespace
