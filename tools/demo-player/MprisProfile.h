#pragma once

#include "TidalIdentity.h"

#include <QString>

#include <optional>

// Which player the demo player shows itself as on the bus: a complete MPRIS player of its own,
// or one of the TIDAL clients that Linux users run, with the shapes of what that client
// publishes.
enum class MprisProfile {
    // Every MPRIS property, the demo's own track ids and file:// covers.
    demo,
    // tidal-hifi: a new track id /org/mpris/MediaPlayer2/track/<id> per track, covers on an
    // image server (http or https), "xesam:url" and a "custom:" key besides.
    tidalHifi,
    // High Tide: one track id for the whole session, file:// covers named <album id>_320.jpg,
    // no Shuffle, LoopStatus or Rate; a Get of a property it does not know answers false, and
    // it ignores writes to any property but Volume.
    highTide,
};

// The profile for its command-line name: "demo", "tidal-hifi" or "high-tide".
std::optional<MprisProfile> mprisProfileNamed(const QString& name);

// Who the player says it is on the bus, and in which shape.
struct MprisIdentity {
    QString instance = QStringLiteral("vellumdemo"); // bus name org.mpris.MediaPlayer2.<instance>
    QString desktopEntry = TidalIdentity::bundleIdentifier;
    QString identity = QStringLiteral("Vellum Demo Player");
    MprisProfile profile = MprisProfile::demo;
    // Whether it offers to bring its window forward itself (CanRaise, Raise).
    bool canRaise = true;

    // The names the profile's client publishes (for `demo`, the defaults above).
    static MprisIdentity of(MprisProfile profile);
};
