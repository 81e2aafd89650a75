#pragma once

#include "Payload.h"

#include <QString>

#include <optional>
#include <string_view>

// How a player repeats: not at all, the whole list, or the one track.
enum class RepeatMode { off, all, one };

// What the now-playing source reports at one moment. A plain value: copied freely,
// handed between threads by copy.
struct NowPlaying {
    std::optional<QString> bundleIdentifier;
    std::optional<QString> title;
    std::optional<QString> artist;
    std::optional<QString> album;
    std::optional<double> duration;
    std::optional<double> elapsed;       // position in seconds, sampled at `timestamp`
    std::optional<double> playbackRate;
    bool playing = false;
    std::optional<double> timestamp;     // seconds since 1970-01-01T00:00:00Z
    std::optional<QString> contentItemIdentifier;
    // Where the player itself has the track's cover on the web (http or https, unchecked
    // here); fetched only when the catalogue has none.
    std::optional<QString> artworkURL;
    // The player's shuffle and repeat settings; absent when it has none (or did not say).
    std::optional<bool> shuffle;
    std::optional<RepeatMode> repeat;
    // Whether the player takes a new position within the track.
    bool canSeek = false;

    static const NowPlaying idle;

    // Decodes a payload dictionary. Never fails: a missing or ill-typed value is absent.
    // When a key appears more than once, its last occurrence is the one decoded. Texts are
    // cut to TextLimits' cap at a grapheme boundary; a longer artworkURL is absent. A
    // duration or elapsed time past a track's longest length (TrackTime) is absent.
    static NowPlaying from(const Payload& payload);

    bool isPlaying() const { return playing; }
    bool hasTrack() const { return title.has_value() && !title->isEmpty(); }
    bool isTidal() const;
    // Whether a position within the track can be set: the player takes one and the track
    // has a length to place it in.
    bool isSeekable() const { return canSeek && duration.has_value() && *duration > 0; }
    // Identifies a track across records: the item identifier when present, else "artist|album|title".
    QString trackKey() const;
    // The position extrapolated to `now` (seconds since the epoch) from the last sample.
    double livePosition(double now = currentTime()) const;

    static double currentTime();

    friend bool operator==(const NowPlaying&, const NowPlaying&) = default;
};

// The payload's "artworkData" text (base64 of an encoded image), when it is a string.
// The view points into the payload and lives as long as it does.
std::optional<std::string_view> artworkData(const Payload& payload);
