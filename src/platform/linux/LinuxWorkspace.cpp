#include "LinuxWorkspace.h"

#include "DesktopEntries.h"
#include "MprisApplications.h"
#include "X11Applications.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

LinuxWorkspace::LinuxWorkspace(QDBusConnection sessionBus)
    : m_players(std::make_unique<MprisApplications>(std::move(sessionBus)))
    , m_windows(std::make_unique<X11Applications>())
{
}

LinuxWorkspace::~LinuxWorkspace() = default;

QList<Workspace::RunningApplication> LinuxWorkspace::runningApplications(const QString& bundleIdentifier) const
{
    QList<int> processes = m_players->processesOf(bundleIdentifier);
    if (processes.isEmpty() && !bundleIdentifier.isEmpty())
        processes = m_windows->processesOf(DesktopEntries::startupWindowClass(bundleIdentifier).value_or(bundleIdentifier));
    QList<RunningApplication> running;
    for (const int process : processes)
        running.push_back({process});
    return running;
}

std::optional<QString> LinuxWorkspace::applicationLocation(const QString& bundleIdentifier) const
{
    return DesktopEntries::location(bundleIdentifier);
}

void LinuxWorkspace::openApplication(const QString& location)
{
    DesktopEntries::launch(location);
}

void LinuxWorkspace::openPath(const QString& path)
{
    if (path.isEmpty() || !QFileInfo::exists(path))
        return;
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}
