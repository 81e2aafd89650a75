#pragma once

#include <QDBusConnection>

// Installs the Linux desktop services as the process's platform services: the workspace,
// and the ways to reach TIDAL (its MPRIS player, then its menu over AT-SPI with Vellum's
// consent dialog). Call once on the main thread,
// with a QApplication running, before the store is made.
namespace LinuxDesktop {

void installServices(QDBusConnection sessionBus = QDBusConnection::sessionBus());

}  // namespace LinuxDesktop
