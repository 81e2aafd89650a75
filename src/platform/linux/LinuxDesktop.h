#pragma once

#include <QDBusConnection>

// Installs the Linux desktop services (AT-SPI accessibility with Vellum's consent dialog,
// and the workspace) as the process's platform services. Call once on the main thread,
// with a QApplication running, before the store is made.
namespace LinuxDesktop {

void installServices(QDBusConnection sessionBus = QDBusConnection::sessionBus());

}  // namespace LinuxDesktop
