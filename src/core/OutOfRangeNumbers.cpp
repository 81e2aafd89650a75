#include "OutOfRangeNumbers.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <locale.h>

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Whether `token` is a number by JSON's grammar: -?(0|[1-9]\d*)(\.\d+)?([eE][+-]?\d+)?
bool isJsonNumber(std::string_view token, bool& isInteger)
{
    std::size_t i = 0;
    const auto digitsFrom = [&] {
        const std::size_t start = i;
        while (i < token.size() && isDigit(token[i]))
            ++i;
        return i - start;
    };
    if (i < token.size() && token[i] == '-')
        ++i;
    if (i < token.size() && token[i] == '0')
        ++i;
    else if (digitsFrom() == 0)
        return false;
    isInteger = true;
    if (i < token.size() && token[i] == '.') {
        ++i;
        isInteger = false;
        if (digitsFrom() == 0)
            return false;
    }
    if (i < token.size() && (token[i] == 'e' || token[i] == 'E')) {
        ++i;
        isInteger = false;
        if (i < token.size() && (token[i] == '+' || token[i] == '-'))
            ++i;
        if (digitsFrom() == 0)
            return false;
    }
    return i == token.size();
}

bool fitsIn64Bits(std::string_view token)
{
    const char* first = token.data();
    const char* last = token.data() + token.size();
    if (token.front() == '-') {
        std::int64_t value;
        return std::from_chars(first, last, value).ec == std::errc();
    }
    std::uint64_t value;
    return std::from_chars(first, last, value).ec == std::errc();
}

// strtod in the C locale, whatever locale the application runs in.
double parseDouble(std::string_view token)
{
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    const std::string copy(token);
    return strtod_l(copy.c_str(), nullptr, cLocale);
}

// A replacement for a number simdjson refuses, or nothing when it accepts the token.
std::optional<std::string> replacement(std::string_view token)
{
    bool isInteger = false;
    if (!isJsonNumber(token, isInteger))
        return std::nullopt;  // not a number at all: leave the refusal to the parser
    if (isInteger && fitsIn64Bits(token))
        return std::nullopt;
    double value = parseDouble(token);
    if (!isInteger && std::isfinite(value))
        return std::nullopt;
    if (std::isinf(value))
        value = std::copysign(std::numeric_limits<double>::max(), value);
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::scientific);
    return std::string(text, result.ptr);
}

bool startsNumber(char c)
{
    return c == '-' || isDigit(c);
}

bool continuesNumber(char c)
{
    return isDigit(c) || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-';
}

}  // namespace

std::optional<std::string> rewriteOutOfRangeNumbers(std::string_view json)
{
    std::string out;
    std::size_t copiedUpTo = 0;
    bool changed = false;
    bool inString = false;
    for (std::size_t i = 0; i < json.size(); ++i) {
        const char c = json[i];
        if (inString) {
            if (c == '\\')
                ++i;  // the escaped character cannot end the string
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
            continue;
        }
        if (!startsNumber(c))
            continue;
        std::size_t end = i + 1;
        while (end < json.size() && continuesNumber(json[end]))
            ++end;
        const std::string_view token = json.substr(i, end - i);
        if (std::optional<std::string> number = replacement(token)) {
            if (!changed)
                out.reserve(json.size() + 32);
            out.append(json.substr(copiedUpTo, i - copiedUpTo));
            out.append(*number);
            copiedUpTo = end;
            changed = true;
        }
        i = end - 1;
    }
    if (!changed)
        return std::nullopt;
    out.append(json.substr(copiedUpTo));
    return out;
}
