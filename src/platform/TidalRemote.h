#pragma once

#include "PlayerCommand.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

// A way to carry out a playback command in a running TIDAL without the now-playing
// adapter, so it reaches TIDAL whatever player the desktop counts as current: TIDAL's own
// media-player interface, or its "Playback" menu through the accessibility service. The
// ways the application is given are tried in order; the first that is ready carries the
// command out.
//
// Every call is made on the main thread and returns at once: a way carries its work out
// itself (asynchronous calls, or threads of its own), and absorbs every failure on the way.
class TidalRemote {
public:
    // One command for TIDAL: the running process it goes to, and the titles of the menu
    // items that carry it out (in the menu titled `menuTitle`).
    struct Press {
        PlayerCommand command = PlayerCommand::playPause;
        int processIdentifier = 0;
        QString menuTitle;
        QStringList itemTitles;
    };

    // A move to a position within the track TIDAL plays: `trackId` is the track the
    // position was chosen in (empty: whichever plays), so that a move meant for one
    // track never lands in the next.
    struct Seek {
        int processIdentifier = 0;
        double position = 0;  // seconds
        QString trackId;
    };

    // A change of TIDAL's volume by `step` (of the full range 0 to 1; negative: quieter).
    struct VolumeChange {
        int processIdentifier = 0;
        double step = 0;
    };

    enum class Readiness {
        ready,         // can carry a command out now
        needsConsent,  // could, once the user agrees to turn something on
        unavailable,   // cannot reach TIDAL this way
    };

    virtual ~TidalRemote() = default;

    // Answers from what is known already, never waits.
    virtual Readiness readiness() const = 0;
    // Asks the user for what `needsConsent` lacks; answers later.
    virtual void requestConsent() = 0;
    // Starts carrying the press out, fire-and-forget; does nothing when there is nothing to do.
    virtual void press(const Press& press) = 0;
    // Starts the seek, fire-and-forget, and says whether it did: false when this way cannot
    // move the position.
    virtual bool seek(const Seek&) { return false; }
    // Starts the volume change and says whether it did: false when this way has no volume.
    // `ended` is called on the main thread once a change that started is over, made or
    // dropped; never when none started.
    virtual bool changeVolume(const VolumeChange&, std::function<void()> /*ended*/) { return false; }
};

// The ways to TIDAL, in the order they are tried.
using TidalRemotes = std::vector<std::shared_ptr<TidalRemote>>;
