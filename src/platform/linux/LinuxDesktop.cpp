#include "LinuxDesktop.h"

#include "AccessibilityConsent.h"
#include "AtSpiAccessibility.h"
#include "LinuxWorkspace.h"
#include "Platform.h"

namespace LinuxDesktop {

void installServices(QDBusConnection sessionBus)
{
    Platform::install(std::make_shared<AtSpiAccessibility>(sessionBus, std::make_unique<ConsentDialog>()),
        std::make_shared<LinuxWorkspace>(sessionBus));
}

}  // namespace LinuxDesktop
