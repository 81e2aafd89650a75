#include "QuitOnBusLoss.h"

#include "BusLoss.h"
#include "LinuxLogging.h"

#include <QCoreApplication>

QuitOnBusLoss::QuitOnBusLoss(QDBusConnection bus, QObject* parent)
    : QObject(parent)
{
    BusLoss::follow(bus, this, SLOT(onDisconnected()));
}

void QuitOnBusLoss::onDisconnected()
{
    qCWarning(vellumLinux, "the session bus went away; quitting");
    QCoreApplication::exit(exitCode);
}
