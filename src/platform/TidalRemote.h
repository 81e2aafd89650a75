#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// A way to carry out a playback command in a running TIDAL without the now-playing
// adapter, so it reaches TIDAL whatever player the desktop counts as current: TIDAL's own
// media-player interface, or its "Playback" menu through the accessibility service. The
// installed ways are tried in order; the first that is ready carries the command out.
class TidalRemote {
public:
    enum class Command { playPause, next, previous, shuffle, repeatMode };

    // One command for TIDAL: the running process it goes to, and the titles of the menu
    // items that carry it out (in the menu titled `menuTitle`).
    struct Press {
        Command command = Command::playPause;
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

    // Main thread; answers from what is known already, never waits.
    virtual Readiness readiness() const = 0;
    // Asks the user for what `needsConsent` lacks; main thread, answers later.
    virtual void requestConsent() = 0;
    // Binds the press on the main thread. The work it returns runs on a thread of its own
    // and may wait on TIDAL, each wait bounded; none when there is nothing to do.
    virtual std::function<void()> press(const Press& press) = 0;
    // Binds a seek as `press` binds a press; none when this way cannot move the position.
    virtual std::function<void()> seek(const Seek&) { return {}; }
    // Binds a volume change as `press` binds a press; none when this way has no volume.
    virtual std::function<void()> changeVolume(const VolumeChange&) { return {}; }
};
