/*
 * Carries playback commands, seeks and volume steps to a running TIDAL. Each of them first looks
 * up its process through the workspace and gives up when there is none, then turns to the remotes
 * in the order they were given. A command goes to one chosen remote, while a seek or a volume step
 * is offered to the ready ones in turn until one accepts it. Readiness is asked anew on each call,
 * not remembered.
 */
#include "TidalControl.h"

#include "TidalIdentity.h"

namespace {

using Readiness = TidalRemote::Readiness;

// Takes the place of a null workspace, so that m_workspace can be used unchecked: it lists no
// running application, and every request ends at runningTidal().
class AbsentWorkspace final : public Workspace {
public:
    QList<RunningApplication> runningApplications(const QString&) const override { return {}; }
    std::optional<QString> applicationLocation(const QString&) const override { return std::nullopt; }
    void openApplication(const QString&) override {}
    bool bringForward(const QString&) override { return false; }
    void openUrl(const QUrl&) override {}
};

}  // namespace

const QString TidalControl::playbackMenuTitle = QStringLiteral("Playback");

const QStringList& TidalControl::titles(PlayerCommand command)
{
    // These lists are static because the function returns references to them.
    static const QStringList playPause{QStringLiteral("Play"), QStringLiteral("Pause")};
    static const QStringList next{QStringLiteral("Next")};
    static const QStringList previous{QStringLiteral("Previous")};
    static const QStringList shuffle{QStringLiteral("Shuffle")};
    static const QStringList repeat{QStringLiteral("Repeat")};
    switch (command) {
    case PlayerCommand::playPause: return playPause;
    case PlayerCommand::next: return next;
    case PlayerCommand::previous: return previous;
    case PlayerCommand::shuffle: return shuffle;
    case PlayerCommand::repeat: return repeat;
    }
    Q_UNREACHABLE();
    return playPause;
}

TidalControl::TidalControl(std::shared_ptr<Workspace> workspace, TidalRemotes remotes)
    : m_workspace(workspace ? std::move(workspace) : std::make_shared<AbsentWorkspace>())
    , m_remotes(std::move(remotes))
{
    // Null remotes are dropped once here, as the loops below call through each entry unchecked.
    std::erase(m_remotes, nullptr);
}

TidalRemote* TidalControl::preferredRemote() const
{
    TidalRemote* waiting = nullptr;
    for (const auto& remote : m_remotes) {
        const Readiness readiness = remote->readiness();
        if (readiness == Readiness::ready)
            return remote.get();
        // The search goes on after a waiting remote, since a ready one further down still wins: of
        // one that needs consent followed by one that is ready, the second is returned.
        if (readiness == Readiness::needsConsent && !waiting)
            waiting = remote.get();
    }
    return waiting;
}

std::optional<int> TidalControl::runningTidal() const
{
    const auto running = m_workspace->runningApplications(TidalIdentity::bundleIdentifier);
    if (running.isEmpty())
        return std::nullopt;
    // When several instances run, the first one listed gets the requests.
    return running.first().processIdentifier;
}

bool TidalControl::needsConsent() const
{
    const TidalRemote* remote = preferredRemote();
    // preferredRemote() can return a ready remote as well as a waiting one, so its state has to be
    // asked again.
    return remote && remote->readiness() == Readiness::needsConsent;
}

void TidalControl::requestConsent()
{
    if (TidalRemote* remote = preferredRemote(); remote && remote->readiness() == Readiness::needsConsent)
        remote->requestConsent();
}

void TidalControl::perform(PlayerCommand command)
{
    const std::optional<int> tidal = runningTidal();
    if (!tidal)
        return;
    TidalRemote* remote = preferredRemote();
    if (!remote)
        return;
    if (remote->readiness() == Readiness::needsConsent) {
        remote->requestConsent();
        return;  // dropped, not replayed once consent is given
    }
    remote->press({command, *tidal, playbackMenuTitle, titles(command)});
}

void TidalControl::seek(double position, const QString& trackId)
{
    const std::optional<int> tidal = runningTidal();
    if (!tidal)
        return;
    // Unlike in perform(), a ready remote that answers false does not end the search; the next one
    // is tried.
    for (const auto& remote : m_remotes) {
        if (remote->readiness() == Readiness::ready && remote->seek({*tidal, position, trackId}))
            return;
    }
}

bool TidalControl::changeVolume(double step, std::function<void()> ended)
{
    const std::optional<int> tidal = runningTidal();
    if (!tidal)
        return false;
    for (const auto& remote : m_remotes) {
        // A way that starts nothing leaves `ended` alone, for the next to take.
        if (remote->readiness() == Readiness::ready && remote->changeVolume({*tidal, step}, ended))
            return true;
    }
    return false;
}
