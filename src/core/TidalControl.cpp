#include "TidalControl.h"

#include "DroppedInputReport.h"
#include "Platform.h"
#include "TidalIdentity.h"

#include <QThreadPool>

namespace {

using Readiness = TidalRemote::Readiness;

// Presses wait on another application, so they run on threads of their own: a hung TIDAL
// holds a few of these for a timeout each and never the threads other work needs.
struct Walks {
    Walks() { pool.setMaxThreadCount(TidalControl::pressThreads); }

    // Made first, so that it outlives the threads that count into it.
    DroppedInputReport stalePresses{QStringLiteral("press that waited too long for TIDAL"),
        QStringLiteral("presses that waited too long for TIDAL")};
    QThreadPool pool;
};

Walks& walks()
{
    static Walks walks;
    return walks;
}

QThreadPool& walkPool()
{
    return walks().pool;
}

std::function<TidalControl::Clock::time_point()>& pressClock()
{
    static std::function<TidalControl::Clock::time_point()> now = TidalControl::Clock::now;
    return now;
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

namespace {

// The first way that is ready, else the first that waits for consent, else none.
std::shared_ptr<TidalRemote> preferredRemote()
{
    std::shared_ptr<TidalRemote> waiting;
    for (const auto& remote : Platform::tidalRemotes()) {
        const Readiness readiness = remote->readiness();
        if (readiness == Readiness::ready)
            return remote;
        if (readiness == Readiness::needsConsent && !waiting)
            waiting = remote;
    }
    return waiting;
}

}  // namespace

bool TidalControl::needsConsent()
{
    const std::shared_ptr<TidalRemote> remote = preferredRemote();
    return remote && remote->readiness() == Readiness::needsConsent;
}

void TidalControl::requestConsent()
{
    if (const std::shared_ptr<TidalRemote> remote = preferredRemote(); remote && remote->readiness() == Readiness::needsConsent)
        remote->requestConsent();
}

namespace {

// Runs a press on a pool thread, unless it has gone stale by the time one is free, and then
// `ended`: it asks TIDAL over IPC, so it never runs on the caller's (main) thread.
bool startPress(std::function<void()> work, std::function<void()> ended = {})
{
    if (!work)
        return false;
    // The clock goes with the press, so that the pool thread reads nothing shared.
    std::function<TidalControl::Clock::time_point()> now = pressClock();
    const TidalControl::Clock::time_point made = now();
    walkPool().start([work = std::move(work), ended = std::move(ended), now = std::move(now), made] {
        if (now() - made > TidalControl::stalePressAge)
            walks().stalePresses.dropped();
        else
            work();
        if (ended)
            ended();
    });
    return true;
}

// Starts the work of the first ready way that binds some for the running TIDAL, if any, and
// says whether it did. For what only some ways can do and none asks consent for.
bool startWithFirstReady(const std::function<std::function<void()>(TidalRemote&, int processIdentifier)>& bind,
    std::function<void()> ended = {})
{
    const auto running = Platform::workspace()->runningApplications(TidalIdentity::bundleIdentifier);
    if (running.isEmpty())
        return false;
    for (const auto& remote : Platform::tidalRemotes()) {
        if (remote->readiness() != Readiness::ready)
            continue;
        if (std::function<void()> work = bind(*remote, running.first().processIdentifier))
            return startPress(std::move(work), std::move(ended));
    }
    return false;
}

}  // namespace

void TidalControl::perform(Command command)
{
    const auto running = Platform::workspace()->runningApplications(TidalIdentity::bundleIdentifier);
    if (running.isEmpty())
        return;
    const std::shared_ptr<TidalRemote> remote = preferredRemote();
    if (!remote)
        return;
    if (remote->readiness() == Readiness::needsConsent) {
        remote->requestConsent();
        return;  // dropped, not replayed once consent is given
    }
    startPress(remote->press({command, running.first().processIdentifier, playbackMenuTitle, titles(command)}));
}

void TidalControl::seek(double position, const QString& trackId)
{
    startWithFirstReady([&](TidalRemote& remote, int processIdentifier) {
        return remote.seek({processIdentifier, position, trackId});
    });
}

bool TidalControl::changeVolume(double step, std::function<void()> ended)
{
    return startWithFirstReady([&](TidalRemote& remote, int processIdentifier) {
        return remote.changeVolume({processIdentifier, step});
    }, std::move(ended));
}

void TidalControl::setClock(std::function<Clock::time_point()> now)
{
    pressClock() = now ? std::move(now) : std::function<Clock::time_point()>(Clock::now);
}

bool TidalControl::waitForWalks(std::chrono::milliseconds timeout)
{
    return walkPool().waitForDone(int(timeout.count()));
}
