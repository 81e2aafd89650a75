// How the adapter and Vellum cut a player's texts: at a grapheme boundary, never inside a
// surrogate pair or a combining sequence, whatever the script.

#include "QtPrinters.h"
#include "TextLimits.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace Qt::StringLiterals;

TEST(TextLimitsTest, CutsAtTheLastGraphemeBoundaryThatFits)
{
    const struct {
        const char* name;
        QString text;
        qsizetype maxLength;
        QString kept;
    } cases[] = {
        {"ascii", u"Harbour Lights"_s, 7, u"Harbour"_s},
        {"shortEnough", u"Low"_s, 3, u"Low"_s},
        {"surrogatePairAcrossTheCut", u"abc\U0001F600"_s, 4, u"abc"_s},
        {"surrogatePairJustFits", u"abc\U0001F600d"_s, 5, u"abc\U0001F600"_s},
        {"combiningAccentAcrossTheCut", u"cafe\u0301s"_s, 4, u"caf"_s},
        {"combiningAccentJustFits", u"cafe\u0301s"_s, 5, u"cafe\u0301"_s},
        {"rightToLeftHebrew", u"\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD"_s, 4, u"\u05E9\u05DC\u05D5\u05DD"_s},
        // Arabic letters, each with its vowel mark: meem-fatha, reh-sukun.
        {"rightToLeftArabicWithMarks", u"\u0645\u064E\u0631\u0652"_s, 3, u"\u0645\u064E"_s},
        {"emojiJoinedByZeroWidthJoiners", u"a\U0001F468\u200D\U0001F469\u200D\U0001F467"_s, 6, u"a"_s},
        {"flagsArePairsOfRegionalIndicators", u"\U0001F1EB\U0001F1F7\U0001F1E9\U0001F1EA"_s, 6,
         u"\U0001F1EB\U0001F1F7"_s},
        // One grapheme longer than the cap: cut between its code points.
        {"oneLongCombiningSequence", u"e\u0301\u0302\u0303\u0304\u0305"_s, 4, u"e\u0301\u0302\u0303"_s},
        {"oneLongSequenceOnASurrogatePair", u"\U0001F600\u0301\u0302"_s, 3, u"\U0001F600\u0301"_s},
        {"oneLongSequenceCutInsideItsPair", u"\U0001F600\u0301"_s, 1, u""_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TextLimits::cutAtGrapheme(c.text, c.maxLength), c.kept);
    }
}

TEST(TextLimitsTest, CapsTextDecodedFromUtf8)
{
    const struct {
        const char* name;
        std::string character;  // repeated far past the cap
        qsizetype keptLength;
    } cases[] = {
        {"ascii", "x", TextLimits::maxTextLength},
        {"threeBytesEach", "\u20AC", TextLimits::maxTextLength},
        {"surrogatePairsEach", "\U0001F600", TextLimits::maxTextLength},
        {"baseAndMarkEach", "e\u0301", TextLimits::maxTextLength},
        {"rightToLeftLettersEach", "\u05E9", TextLimits::maxTextLength},
        {"threeCodeUnitGraphemesEach", "\u0645\u064E\u0652", TextLimits::maxTextLength / 3 * 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string huge;
        for (int i = 0; i < 10'000; ++i)
            huge += c.character;
        const QString kept = TextLimits::cappedFromUtf8(huge);
        EXPECT_EQ(kept.size(), c.keptLength);
        EXPECT_EQ(kept, QString::fromStdString(huge).first(c.keptLength));
    }
    EXPECT_EQ(TextLimits::cappedFromUtf8("Caf\xC3\xA9"), u"Café"_s);
}

}  // namespace
