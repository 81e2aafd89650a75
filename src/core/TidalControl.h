#pragma once

#include "TidalRemote.h"
#include "Workspace.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

// Reaches the TIDAL app directly, whether or not it is in front and whether or not it is
// the desktop's current now-playing application: through the ways to TIDAL it is given
// (its media-player interface, its "Playback" menu over accessibility), in their order.
// The application makes one and hands it to the store; main thread. Each way carries its
// work out itself, so nothing here waits.
class TidalControl {
public:
    static const QString playbackMenuTitle;

    // The menu item titles that carry out a command; an item with any of them matches.
    static const QStringList& titles(PlayerCommand command);

    // No workspace: one that knows no running TIDAL, so nothing is ever sent.
    TidalControl(std::shared_ptr<Workspace> workspace, TidalRemotes remotes);

    // The workspace TIDAL is found (and opened) in.
    Workspace& workspace() const { return *m_workspace; }

    // Whether commands could reach TIDAL once the user agrees to turn something on (the
    // session's accessibility): no way is ready and one waits for consent. Never prompts.
    bool needsConsent() const;
    // Asks for that consent (through the first way that waits for it), when it would help.
    void requestConsent();

    // Fire-and-forget: when TIDAL runs, hands the command to the first way that is ready.
    // When none is ready but one waits for consent, asks for it and drops the command.
    void perform(PlayerCommand command);
    // Fire-and-forget, like `perform`: moves TIDAL to `position` seconds into its track
    // `trackId` (empty: the one playing) through the first ready way that can. Asks for no
    // consent: the ways that wait for it have no position to set.
    void seek(double position, const QString& trackId);
    // Like `seek`: changes TIDAL's volume by `step` (of the range 0 to 1) through the first
    // ready way that has a volume, and says whether a change started. `ended` is called on
    // the main thread once it is over, made or dropped (never when none started).
    // VolumeChanges keeps one on its way at a time.
    bool changeVolume(double step, std::function<void()> ended = {});

private:
    // The first way that is ready, else the first that waits for consent, else none.
    TidalRemote* preferredRemote() const;
    // The running TIDAL's process, when one runs.
    std::optional<int> runningTidal() const;

    std::shared_ptr<Workspace> m_workspace;
    TidalRemotes m_remotes;
};
