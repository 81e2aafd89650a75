/*
 * Builds the Linux services around one workspace, whose players object is shared by the MPRIS
 * remote and the returned services. When settings are given, a change of TIDAL's identities is
 * passed on to that workspace.
 */
#include "LinuxDesktop.h"

#include "AtSpiTidalRemote.h"
#include "FreedesktopNotifications.h"
#include "LinuxWorkspace.h"
#include "MprisApplications.h"
#include "MprisTidalRemote.h"
#include "SettingsFile.h"
#include "XdgAutostart.h"

namespace LinuxDesktop {

DesktopServices services(QDBusConnection sessionBus, std::weak_ptr<AccessibilityConsent> consent,
    const SettingsFile* settings)
{
    auto workspace = std::make_shared<LinuxWorkspace>(sessionBus,
        settings ? TidalIdentities(settings->settings().tidalIdentities) : TidalIdentities::forUser());
    if (settings) {
        // In the players' context: the connection goes with the workspace.
        QObject::connect(settings, &SettingsFile::changed, workspace->players().get(),
            [workspace = std::weak_ptr(workspace)](const VellumSettings& now, const VellumSettings& before) {
                // The signal reports a change to the settings as a whole; the identities are
                // rebuilt only when their own part differs.
                if (now.tidalIdentities == before.tidalIdentities)
                    return;
                // The connection holds the workspace weakly: a strong pointer would keep it, and
                // the players whose end breaks the connection, alive as long as the settings.
                if (const auto followed = workspace.lock())
                    followed->setIdentities(TidalIdentities(now.tidalIdentities));
            });
    }
    // TIDAL's own player first: it needs no consent; the menu reaches a TIDAL without one.
    TidalRemotes remotes{std::make_shared<MprisTidalRemote>(sessionBus, workspace->players()),
        std::make_shared<AtSpiTidalRemote>(sessionBus, std::move(consent))};
    // Taken before the return, whose first initialiser moves the workspace away and leaves the
    // pointer null.
    std::shared_ptr<PlayerDirectory> players = workspace->players();
    return {.workspace = std::move(workspace),
        .tidalRemotes = std::move(remotes),
        .startAtLogin = XdgAutostart::forThisSession(),
        .trackNotifications = std::make_shared<FreedesktopNotifications>(sessionBus),
        .players = std::move(players)};
}

}  // namespace LinuxDesktop
