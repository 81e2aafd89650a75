#include "QuitOnBusLoss.h"

#include "BusLoss.h"

#include <QCoreApplication>

#include <cstdio>

QuitOnBusLoss::QuitOnBusLoss(QDBusConnection bus, QObject* parent)
    : QObject(parent)
{
    BusLoss::follow(bus, this, SLOT(onDisconnected()));
}

void QuitOnBusLoss::onDisconnected()
{
    std::fputs("vellum: the session bus went away; quitting\n", stderr);
    QCoreApplication::exit(exitCode);
}
