#include "Base64.h"

#include <gtest/gtest.h>

namespace {

struct Base64Case {
    const char* name;
    std::string_view text;
    std::optional<std::string_view> expected;
};

void PrintTo(const Base64Case& c, std::ostream* os)
{
    *os << c.name;
}

class StrictBase64Test : public testing::TestWithParam<Base64Case> {};

TEST_P(StrictBase64Test, DecodesOnlyPaddedStandardBase64)
{
    const std::optional<QByteArray> bytes = decodeStrictBase64(GetParam().text);
    ASSERT_EQ(bytes.has_value(), GetParam().expected.has_value());
    if (bytes) {
        EXPECT_EQ(bytes->toStdString(), *GetParam().expected);
    }
}

using namespace std::string_view_literals;

INSTANTIATE_TEST_SUITE_P(
    Texts, StrictBase64Test,
    testing::Values(Base64Case{"empty", "", ""},
                    Base64Case{"noPadding", "TWFu", "Man"},
                    Base64Case{"onePad", "TWE=", "Ma"},
                    Base64Case{"twoPads", "TQ==", "M"},
                    Base64Case{"wholeAlphabet", "+/+/", "\xfb\xff\xbf"sv},
                    Base64Case{"zeroBytes", "AAAA", "\0\0\0"sv},
                    Base64Case{"unpaddedRefused", "TQ", std::nullopt},
                    Base64Case{"unpaddedThreeRefused", "TWE", std::nullopt},
                    Base64Case{"threePadsRefused", "T===", std::nullopt},
                    Base64Case{"padInTheMiddleRefused", "TQ==TWFu", std::nullopt},
                    Base64Case{"padBeforeDataRefused", "=QTW", std::nullopt},
                    Base64Case{"lineBreakRefused", "TWFu\nTWFu", std::nullopt},
                    Base64Case{"spaceRefused", "TWFu TWE", std::nullopt},
                    Base64Case{"urlAlphabetRefused", "-_-_", std::nullopt},
                    Base64Case{"nulRefused", "TW\0u"sv, std::nullopt},
                    Base64Case{"highByteRefused", "TW\xc3\xa9", std::nullopt}),
    [](const testing::TestParamInfo<Base64Case>& param) { return std::string(param.param.name); });

}  // namespace
