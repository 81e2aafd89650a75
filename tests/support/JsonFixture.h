#pragma once

#include "NowPlaying.h"

#include <simdjson.h>

#include <ostream>
#include <string>

// A payload parsed from JSON text, alive as long as this object.
class ParsedPayload {
public:
    explicit ParsedPayload(std::string_view json)
        : m_text(json)
    {
        m_object = m_parser.parse(m_text).get_object().value();
    }
    const Payload& payload() const { return m_object; }

private:
    simdjson::padded_string m_text;
    simdjson::dom::parser m_parser;
    simdjson::dom::object m_object;
};

inline std::string minified(const Payload& payload)
{
    return simdjson::minify(payload);
}

template <typename T>
void printField(std::ostream* os, const char* name, const std::optional<T>& value)
{
    *os << name << '=';
    if (!value)
        *os << "absent";
    else if constexpr (std::is_same_v<T, QString>)
        *os << '"' << value->toStdString() << '"';
    else
        *os << *value;
    *os << ' ';
}

inline void PrintTo(const NowPlaying& r, std::ostream* os)
{
    *os << "{ ";
    printField(os, "bundleIdentifier", r.bundleIdentifier);
    printField(os, "title", r.title);
    printField(os, "artist", r.artist);
    printField(os, "album", r.album);
    printField(os, "duration", r.duration);
    printField(os, "elapsed", r.elapsed);
    printField(os, "playbackRate", r.playbackRate);
    *os << "playing=" << r.playing << ' ';
    printField(os, "timestamp", r.timestamp);
    printField(os, "contentItemIdentifier", r.contentItemIdentifier);
    *os << '}';
}
