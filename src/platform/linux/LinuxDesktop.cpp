#include "LinuxDesktop.h"

#include "AtSpiTidalRemote.h"
#include "LinuxWorkspace.h"
#include "MprisTidalRemote.h"
#include "XdgAutostart.h"

namespace LinuxDesktop {

DesktopServices services(QDBusConnection sessionBus, std::weak_ptr<AccessibilityConsent> consent)
{
    auto workspace = std::make_shared<LinuxWorkspace>(sessionBus);
    // TIDAL's own player first: it needs no consent; the menu reaches a TIDAL without one.
    TidalRemotes remotes{std::make_shared<MprisTidalRemote>(sessionBus, workspace->players()),
        std::make_shared<AtSpiTidalRemote>(sessionBus, std::move(consent))};
    return {.workspace = std::move(workspace),
        .tidalRemotes = std::move(remotes),
        .startAtLogin = XdgAutostart::forThisSession()};
}

}  // namespace LinuxDesktop
