#include "NowPlaying.h"

#include "InternetDateTime.h"
#include "TextLimits.h"
#include "TidalIdentity.h"
#include "TrackTime.h"

#include <simdjson.h>

#include <chrono>
#include <cstdint>

const NowPlaying NowPlaying::idle{};

namespace {

using simdjson::dom::element;
using simdjson::dom::element_type;

// Decodes no more of a long text than the cap keeps.
QString text(std::string_view value)
{
    return TextLimits::cappedFromUtf8(QByteArrayView(value.data(), static_cast<qsizetype>(value.size())));
}

std::optional<QString> plainString(const element* value)
{
    std::string_view s;
    if (value == nullptr || value->get_string().get(s) != simdjson::SUCCESS)
        return std::nullopt;
    return text(s);
}

std::optional<QString> nonEmpty(const element* value)
{
    std::optional<QString> s = plainString(value);
    if (s && s->isEmpty())
        return std::nullopt;
    return s;
}

// An address longer than the texts' cap is none: cut, it would lead elsewhere. (UTF-8
// takes at most 3 bytes per UTF-16 unit, so more bytes than that is over the cap.)
std::optional<QString> webAddress(const element* value)
{
    std::string_view s;
    if (value == nullptr || value->get_string().get(s) != simdjson::SUCCESS || s.empty()
        || s.size() > std::size_t(TextLimits::maxTextLength) * 3)
        return std::nullopt;
    QString address = QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
    if (address.size() > TextLimits::maxTextLength)
        return std::nullopt;
    return address;
}

// A JSON number as the nearest double; a boolean counts as 1 or 0.
std::optional<double> number(const element* value)
{
    if (value == nullptr)
        return std::nullopt;
    switch (value->type()) {
    case element_type::INT64:
        return static_cast<double>(value->get_int64().value_unsafe());
    case element_type::UINT64:
        return static_cast<double>(value->get_uint64().value_unsafe());
    case element_type::DOUBLE:
        return value->get_double().value_unsafe();
    case element_type::BOOL:
        return value->get_bool().value_unsafe() ? 1.0 : 0.0;
    default:
        return std::nullopt;
    }
}

// A length or position in seconds; one past a track's longest length is none.
std::optional<double> trackTime(const element* value)
{
    const std::optional<double> seconds = number(value);
    if (!seconds || !TrackTime::isWithinMaximum(*seconds))
        return std::nullopt;
    return seconds;
}

std::optional<bool> playingFlag(const element* value)
{
    if (value == nullptr)
        return std::nullopt;
    if (value->type() == element_type::BOOL)
        return value->get_bool().value_unsafe();
    const std::optional<double> n = number(value);
    if (n == 1.0)
        return true;
    if (n == 0.0)
        return false;
    return std::nullopt;
}

std::optional<bool> boolean(const element* value)
{
    if (value == nullptr || value->type() != element_type::BOOL)
        return std::nullopt;
    return value->get_bool().value_unsafe();
}

std::optional<RepeatMode> repeatMode(const element* value)
{
    std::string_view s;
    if (value == nullptr || value->get_string().get(s) != simdjson::SUCCESS)
        return std::nullopt;
    if (s == "off")
        return RepeatMode::off;
    if (s == "all")
        return RepeatMode::all;
    if (s == "one")
        return RepeatMode::one;
    return std::nullopt;
}

std::optional<double> timestamp(const element* value)
{
    std::string_view s;
    if (value == nullptr || value->get_string().get(s) != simdjson::SUCCESS)
        return std::nullopt;
    return InternetDateTime::parse(s);
}

// The last value stored under each key the record reads.
struct PayloadFields {
    std::optional<element> bundleIdentifier, title, artist, album, duration, elapsedTime, playbackRate,
        playing, timestamp, contentItemIdentifier, artworkURL, artworkData, shuffle, repeat, canSeek;

    explicit PayloadFields(const Payload& payload)
    {
        for (const auto field : payload) {
            if (std::optional<element>* slot = slotFor(field.key))
                *slot = field.value;
        }
    }

    std::optional<element>* slotFor(std::string_view key)
    {
        if (key == "bundleIdentifier") return &bundleIdentifier;
        if (key == "title") return &title;
        if (key == "artist") return &artist;
        if (key == "album") return &album;
        if (key == "duration") return &duration;
        if (key == "elapsedTime") return &elapsedTime;
        if (key == "playbackRate") return &playbackRate;
        if (key == "playing") return &playing;
        if (key == "timestamp") return &timestamp;
        if (key == "contentItemIdentifier") return &contentItemIdentifier;
        if (key == "artworkURL") return &artworkURL;
        if (key == "artworkData") return &artworkData;
        if (key == "shuffle") return &shuffle;
        if (key == "repeat") return &repeat;
        if (key == "canSeek") return &canSeek;
        return nullptr;
    }
};

const element* get(const std::optional<element>& field)
{
    return field ? &*field : nullptr;
}

}  // namespace

NowPlaying NowPlaying::from(const Payload& payload)
{
    const PayloadFields fields(payload);
    NowPlaying record;
    record.bundleIdentifier = plainString(get(fields.bundleIdentifier));
    record.title = nonEmpty(get(fields.title));
    record.artist = nonEmpty(get(fields.artist));
    record.album = nonEmpty(get(fields.album));
    record.duration = trackTime(get(fields.duration));
    record.elapsed = trackTime(get(fields.elapsedTime));
    record.playbackRate = number(get(fields.playbackRate));
    record.playing = playingFlag(get(fields.playing))
                         .value_or(record.playbackRate.has_value() && *record.playbackRate > 0);
    record.timestamp = ::timestamp(get(fields.timestamp));
    record.contentItemIdentifier = plainString(get(fields.contentItemIdentifier));
    record.artworkURL = webAddress(get(fields.artworkURL));
    record.shuffle = boolean(get(fields.shuffle));
    record.repeat = repeatMode(get(fields.repeat));
    record.canSeek = boolean(get(fields.canSeek)).value_or(false);
    return record;
}

std::optional<std::string_view> artworkData(const Payload& payload)
{
    const PayloadFields fields(payload);
    std::string_view s;
    if (!fields.artworkData || fields.artworkData->get_string().get(s) != simdjson::SUCCESS)
        return std::nullopt;
    return s;
}

bool NowPlaying::isTidal() const
{
    return bundleIdentifier.has_value() && *bundleIdentifier == TidalIdentity::bundleIdentifier;
}

QString NowPlaying::trackKey() const
{
    if (contentItemIdentifier)
        return *contentItemIdentifier;
    return artist.value_or(QString()) + u'|' + album.value_or(QString()) + u'|' + title.value_or(QString());
}

double NowPlaying::livePosition(double now) const
{
    if (!elapsed)
        return 0;
    if (!timestamp || !playing)
        return *elapsed;
    const double position = *elapsed + (now - *timestamp) * playbackRate.value_or(1.0);
    if (position <= 0)
        return 0;
    if (duration && *duration < position)
        return *duration;
    return position;
}

double NowPlaying::currentTime()
{
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}
