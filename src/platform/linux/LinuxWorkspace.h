#pragma once

#include "TidalIdentity.h"
#include "Workspace.h"

#include <QDBusConnection>

#include <memory>

class MprisApplications;
class X11Applications;

// Applications on a Linux desktop. An application's bundle identifier is its desktop-entry
// id; TIDAL's stands for every id in the identity table. It runs as the processes owning
// an MPRIS player with that DesktopEntry, else as the processes owning a top-level window
// whose WM_CLASS is the entry's StartupWMClass (or the id itself). Of TIDAL's, the process
// of TIDAL's player (the TIDAL player the user last played) comes first, and that player is
// the one brought forward. Both are kept up to date from the bus and the display, so asking
// never waits. Opening goes through the desktop entry (GIO), a web address to the default
// handler.
class LinuxWorkspace final : public Workspace {
public:
    explicit LinuxWorkspace(QDBusConnection sessionBus, TidalIdentities identities = TidalIdentities::forUser());
    ~LinuxWorkspace() override;

    QList<RunningApplication> runningApplications(const QString& bundleIdentifier) const override;
    // For TIDAL, the first client of the table that is installed.
    std::optional<QString> applicationLocation(const QString& bundleIdentifier) const override;
    void openApplication(const QString& location) override;
    // Through the application's player (MPRIS Raise) when it offers that, else through its
    // window, else by launching its entry again.
    bool bringForward(const QString& bundleIdentifier) override;
    void openUrl(const QUrl& url) override;

    // Takes the ids `identities` holds for TIDAL's from now on, here and in its players.
    void setIdentities(const TidalIdentities& identities);

    const std::shared_ptr<MprisApplications>& players() const { return m_players; }
    X11Applications& windows() const { return *m_windows; }

private:
    // The desktop ids an identifier stands for.
    QStringList desktopIds(const QString& bundleIdentifier) const;

    TidalIdentities m_identities;
    std::shared_ptr<MprisApplications> m_players;
    std::unique_ptr<X11Applications> m_windows;
};
