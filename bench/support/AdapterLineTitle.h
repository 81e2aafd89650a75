#pragma once

#include <string>
#include <string_view>

// The "title" string of an adapter line, found without parsing the rest (escapes undone
// only as far as dropping the backslash); empty when the line has none. Enough for the
// bench helpers that follow lines by title without paying for a JSON reader.
inline std::string adapterLineTitle(std::string_view line)
{
    constexpr std::string_view key = R"("title":")";
    const std::size_t start = line.find(key);
    if (start == std::string_view::npos)
        return {};
    std::string title;
    for (std::size_t i = start + key.size(); i < line.size() && line[i] != '"'; ++i)
        title += line[i] == '\\' && i + 1 < line.size() ? line[++i] : line[i];
    return title;
}
