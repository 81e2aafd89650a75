#include "QuitOnBusLoss.h"

#include <QCoreApplication>

#include <cstdio>

QuitOnBusLoss::QuitOnBusLoss(QDBusConnection bus, QObject* parent)
    : QObject(parent)
{
    // QtDBus delivers libdbus's own signal when the connection drops.
    bus.connect(QString(), QStringLiteral("/org/freedesktop/DBus/Local"), QStringLiteral("org.freedesktop.DBus.Local"),
        QStringLiteral("Disconnected"), this, SLOT(onDisconnected()));
}

void QuitOnBusLoss::onDisconnected()
{
    std::fputs("vellum: the session bus went away; quitting\n", stderr);
    QCoreApplication::exit(exitCode);
}
