#pragma once

#include <QString>
#include <QStringList>

// What the user chose, as the settings file (VellumConfig::path()) holds it. Every field
// has the value Vellum uses when the file says nothing of it, or something it cannot take.
struct VellumSettings {
    enum class StatusText {
        titleAndArtist,  // "Title — Artist"
        titleOnly,
        iconOnly,
    };
    enum class WheelDirection {
        automatic,  // as the tray host's own direction says
        reversed,
    };

    // The desktop ids the user takes for TIDAL besides the built-in ones, each a valid id.
    QStringList tidalIdentities;
    StatusText statusText = StatusText::titleAndArtist;
    // Whether large covers are looked up in the online catalogue; off, only the player's
    // own cover shows.
    bool coverLookup = true;
    // Whether a new TIDAL track is announced in a desktop notification.
    bool notifications = false;
    WheelDirection wheelDirection = WheelDirection::automatic;

    friend bool operator==(const VellumSettings&, const VellumSettings&) = default;

    // The settings in `file`; each value that is missing, or none Vellum takes, is the
    // default, the latter with one line on standard error (as is a file that cannot be read).
    static VellumSettings read(const QString& file);
    // Writes the settings into `file`, keeping its other keys, atomically: a reader sees the
    // old file or the new, never a part. A file that is there but is no settings file (too
    // large, not text, not INI) is left as it is. False, with one line, when not written.
    bool write(const QString& file) const;
};
