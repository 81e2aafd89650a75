#pragma once

#include <QDBusConnection>

#include <memory>

class AccessibilityConsent;

// Installs the Linux desktop services as the process's platform services: the workspace,
// and the ways to reach TIDAL (its MPRIS player, then its menu over AT-SPI, asking
// `consent` to turn accessibility on). The services only refer to the consent, a window
// the caller owns and deletes before the application; without one, commands that need it
// are dropped unasked. Call once on the main thread, with a QApplication running, before
// the store is made.
namespace LinuxDesktop {

void installServices(QDBusConnection sessionBus = QDBusConnection::sessionBus(),
    std::weak_ptr<AccessibilityConsent> consent = {});

}  // namespace LinuxDesktop
