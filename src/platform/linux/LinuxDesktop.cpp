#include "LinuxDesktop.h"

#include "AccessibilityConsent.h"
#include "AtSpiTidalRemote.h"
#include "LinuxWorkspace.h"
#include "MprisTidalRemote.h"
#include "Platform.h"

namespace LinuxDesktop {

void installServices(QDBusConnection sessionBus)
{
    auto workspace = std::make_shared<LinuxWorkspace>(sessionBus);
    // TIDAL's own player first: it needs no consent; the menu reaches a TIDAL without one.
    Platform::install(workspace,
        {std::make_shared<MprisTidalRemote>(sessionBus, workspace->players()),
            std::make_shared<AtSpiTidalRemote>(sessionBus, std::make_unique<ConsentDialog>())});
}

}  // namespace LinuxDesktop
