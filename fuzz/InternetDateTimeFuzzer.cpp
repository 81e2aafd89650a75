// The adapter's timestamps: InternetDateTime::parse on any text. Besides crashes, it
// checks the answer against Qt's calendar: exactly the texts of the strict form with a
// real date and time are read, to the same second.

#include "InternetDateTime.h"

#include <QDate>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

namespace {

std::optional<int> number(std::string_view text, std::size_t at, std::size_t count)
{
    int value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return std::nullopt;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

// Seconds since the epoch for a text of the strict form, from Qt's calendar.
std::optional<std::int64_t> expectedSeconds(std::string_view text)
{
    if (text.size() != 20 && text.size() != 25)
        return std::nullopt;
    if (text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' || text[16] != ':')
        return std::nullopt;
    const auto year = number(text, 0, 4), month = number(text, 5, 2), day = number(text, 8, 2);
    const auto hour = number(text, 11, 2), minute = number(text, 14, 2), second = number(text, 17, 2);
    if (!year || !month || !day || !hour || !minute || !second || *hour > 23 || *minute > 59 || *second > 59)
        return std::nullopt;
    // Qt's calendar has no year 0; 400 years later the Gregorian calendar repeats itself
    // exactly, 146097 days on.
    const QDate date(*year + 400, *month, *day);
    if (!date.isValid())
        return std::nullopt;
    const std::int64_t days = date.toJulianDay() - 146097 - QDate(1970, 1, 1).toJulianDay();

    int offset = 0;
    if (text.size() == 20) {
        if (text[19] != 'Z')
            return std::nullopt;
    } else {
        const auto offsetHours = number(text, 20, 2), offsetMinutes = number(text, 23, 2);
        if ((text[19] != '+' && text[19] != '-') || text[22] != ':' || !offsetHours || !offsetMinutes
            || *offsetHours > 23 || *offsetMinutes > 59)
            return std::nullopt;
        offset = (*offsetHours * 60 + *offsetMinutes) * 60 * (text[19] == '-' ? -1 : 1);
    }
    return days * 86400 + *hour * 3600 + *minute * 60 + *second - offset;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::optional<double> parsed = InternetDateTime::parse(text);
    const std::optional<std::int64_t> expected = expectedSeconds(text);
    if (parsed.has_value() != expected.has_value() || (parsed && *parsed != double(*expected))) {
        std::fprintf(stderr, "\"%s\" read as %s, expected %s\n", std::string(text).c_str(),
                     parsed ? std::to_string(*parsed).c_str() : "nothing",
                     expected ? std::to_string(*expected).c_str() : "nothing");
        std::abort();
    }
    return 0;
}
