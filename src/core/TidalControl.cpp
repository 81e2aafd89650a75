#include "TidalControl.h"

#include "Platform.h"
#include "TidalIdentity.h"

#include <QThreadPool>

namespace {

using Readiness = TidalRemote::Readiness;

// Presses wait on another application, so they run on threads of their own: a hung TIDAL
// holds a few of these for a timeout each and never the threads other work needs.
QThreadPool& walkPool()
{
    struct WalkPool {
        WalkPool() { pool.setMaxThreadCount(4); }
        QThreadPool pool;
    };
    static WalkPool walks;
    return walks.pool;
}

}  // namespace

const QString TidalControl::playbackMenuTitle = QStringLiteral("Playback");

const QStringList& TidalControl::titles(Command command)
{
    static const QStringList playPause{QStringLiteral("Play"), QStringLiteral("Pause")};
    static const QStringList next{QStringLiteral("Next")};
    static const QStringList previous{QStringLiteral("Previous")};
    static const QStringList shuffle{QStringLiteral("Shuffle")};
    static const QStringList repeatMode{QStringLiteral("Repeat")};
    switch (command) {
    case Command::playPause:
        return playPause;
    case Command::next:
        return next;
    case Command::previous:
        return previous;
    case Command::shuffle:
        return shuffle;
    case Command::repeatMode:
        return repeatMode;
    }
    Q_UNREACHABLE();
    return playPause;
}

bool TidalControl::needsConsent()
{
    bool consentWouldHelp = false;
    for (const auto& remote : Platform::tidalRemotes()) {
        const Readiness readiness = remote->readiness();
        if (readiness == Readiness::ready)
            return false;
        consentWouldHelp = consentWouldHelp || readiness == Readiness::needsConsent;
    }
    return consentWouldHelp;
}

void TidalControl::requestConsent()
{
    for (const auto& remote : Platform::tidalRemotes()) {
        if (remote->readiness() == Readiness::needsConsent) {
            remote->requestConsent();
            return;
        }
    }
}

void TidalControl::perform(Command command)
{
    const auto running = Platform::workspace()->runningApplications(TidalIdentity::bundleIdentifier);
    if (running.isEmpty())
        return;
    const TidalRemote::Press press{command, running.first().processIdentifier, playbackMenuTitle, titles(command)};
    for (const auto& remote : Platform::tidalRemotes()) {
        switch (remote->readiness()) {
        case Readiness::ready:
            // The press asks TIDAL over IPC, so it never runs on the caller's (main) thread.
            if (std::function<void()> work = remote->press(press))
                walkPool().start(std::move(work));
            return;
        case Readiness::needsConsent:
            remote->requestConsent();
            return;  // dropped, not replayed once consent is given
        case Readiness::unavailable:
            break;
        }
    }
}

bool TidalControl::waitForWalks(std::chrono::milliseconds timeout)
{
    return walkPool().waitForDone(int(timeout.count()));
}
