#pragma once

#include "TidalRemote.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>

// Reaches the TIDAL app directly, whether or not it is in front and whether or not it is
// the desktop's current now-playing application: through the ways the desktop offers
// (its media-player interface, its "Playback" menu over accessibility), in their order.
// No instances, no state.
class TidalControl {
public:
    TidalControl() = delete;

    using Command = TidalRemote::Command;

    static const QString playbackMenuTitle;

    // The menu item titles that carry out a command; an item with any of them matches.
    static const QStringList& titles(Command command);

    // Whether commands could reach TIDAL once the user agrees to turn something on (the
    // session's accessibility): no way is ready and one waits for consent. Never prompts.
    static bool needsConsent();
    // Asks for that consent (through the first way that waits for it), when it would help.
    static void requestConsent();

    using Clock = std::chrono::steady_clock;

    // Presses run on this many threads at most; the rest wait their turn.
    static constexpr int pressThreads = 4;
    // A press that waited longer than this for its thread (behind presses into a hung
    // TIDAL) is dropped, not carried out late; standard error tells how many, once a second.
    static constexpr std::chrono::milliseconds stalePressAge{2000};

    // Fire-and-forget, from the main thread: when TIDAL runs, carries the command out
    // through the first way that is ready, on a pool thread, unless it has gone stale by
    // the time a thread is free. When none is ready but one waits for consent, asks for it
    // and drops the command.
    static void perform(Command command);
    // Fire-and-forget, from the main thread, like `perform`: moves TIDAL to `position`
    // seconds into its track `trackId` (empty: the one playing) through the first ready way
    // that can. Asks for no consent: the ways that wait for it have no position to set.
    static void seek(double position, const QString& trackId);
    // Like `seek`: changes TIDAL's volume by `step` (of the range 0 to 1) through the first
    // ready way that has a volume, and says whether a change started. `ended` is called on
    // the change's thread once it is over, made or dropped (never when none started).
    // VolumeChanges keeps one on its way at a time.
    static bool changeVolume(double step, std::function<void()> ended = {});

    // The clock presses are stamped and aged by: the steady clock, or a test's own (set
    // while no presses are pending; an empty function restores the steady clock).
    static void setClock(std::function<Clock::time_point()> now);

    // Waits until the presses started so far have ended, at most `timeout`; whether they
    // did. For tests and an orderly shutdown.
    static bool waitForWalks(std::chrono::milliseconds timeout);
};
