/*
 * Blocks start-up in a nested event loop until a bus name taken from the environment gains an
 * owner.
 */
#include "StartUpHold.h"

#include <QDBusConnectionInterface>
#include <QDBusServiceWatcher>
#include <QEventLoop>

namespace StartUpHold {

void waitWhileTestsHold(QDBusConnection bus)
{
    const QString releasedBy = qEnvironmentVariable("VELLUM_TEST_HOLD_START_UP");
    if (releasedBy.isEmpty() || !bus.isConnected() || bus.interface() == nullptr)
        return;
    QEventLoop hold;
    // The watcher exists before the ownership check, so an owner appearing right after the check
    // still ends the loop.
    const QDBusServiceWatcher watcher(releasedBy, bus, QDBusServiceWatcher::WatchForRegistration);
    QObject::connect(&watcher, &QDBusServiceWatcher::serviceRegistered, &hold, &QEventLoop::quit);
    if (!bus.interface()->isServiceRegistered(releasedBy))
        hold.exec();
}

}  // namespace StartUpHold
