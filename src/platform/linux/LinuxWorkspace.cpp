#include "LinuxWorkspace.h"

#include "DesktopEntries.h"
#include "MprisApplications.h"
#include "X11Applications.h"

#include <QPointer>

LinuxWorkspace::LinuxWorkspace(QDBusConnection sessionBus, TidalIdentities identities)
    : m_identities(identities)
    , m_players(std::make_shared<MprisApplications>(std::move(sessionBus), std::move(identities)))
    , m_windows(std::make_unique<X11Applications>())
{
}

LinuxWorkspace::~LinuxWorkspace() = default;

void LinuxWorkspace::setIdentities(const TidalIdentities& identities)
{
    m_identities = identities;
    m_players->setIdentities(identities);
}

QStringList LinuxWorkspace::desktopIds(const QString& bundleIdentifier) const
{
    if (bundleIdentifier == TidalIdentity::bundleIdentifier)
        return m_identities.desktopEntries();
    return {bundleIdentifier};
}

QList<Workspace::RunningApplication> LinuxWorkspace::runningApplications(const QString& bundleIdentifier) const
{
    if (bundleIdentifier.isEmpty())
        return {};
    QList<int> processes = bundleIdentifier == TidalIdentity::bundleIdentifier
        ? m_players->tidalProcesses()
        : m_players->processesOf(bundleIdentifier);
    for (const QString& id : desktopIds(bundleIdentifier)) {
        if (!processes.isEmpty())
            break;
        processes = m_windows->processesOf(DesktopEntries::startupWindowClass(id).value_or(id));
    }
    QList<RunningApplication> running;
    for (const int process : processes)
        running.push_back({process});
    return running;
}

std::optional<QString> LinuxWorkspace::applicationLocation(const QString& bundleIdentifier) const
{
    for (const QString& id : desktopIds(bundleIdentifier)) {
        if (std::optional<QString> location = DesktopEntries::location(id))
            return location;
    }
    return std::nullopt;
}

void LinuxWorkspace::openApplication(const QString& location)
{
    DesktopEntries::launch(location);
}

bool LinuxWorkspace::bringForward(const QString& bundleIdentifier)
{
    const QList<RunningApplication> running = runningApplications(bundleIdentifier);
    if (running.isEmpty())
        return false;
    // Its window, else a launch of its entry, which a single-instance application (every
    // TIDAL client) answers by coming forward.
    auto fallBack = [windows = QPointer<X11Applications>(m_windows.get()), running,
                        location = applicationLocation(bundleIdentifier)] {
        for (const RunningApplication& application : running) {
            if (windows && windows->activate(application.processIdentifier))
                return;
        }
        if (location)
            DesktopEntries::launch(*location);
    };
    const std::optional<QString> player = bundleIdentifier == TidalIdentity::bundleIdentifier ? m_players->tidalPlayer()
                                                                                              : std::nullopt;
    if (player)
        m_players->raise(*player, m_windows.get(), std::move(fallBack));
    else
        fallBack();
    return true;
}

void LinuxWorkspace::openUrl(const QUrl& url)
{
    DesktopEntries::openWithDefaultHandler(url);
}
