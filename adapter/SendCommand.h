#pragma once

#include <QDBusConnection>
#include <QString>

// The send mode: hands the command to the running stream, which knows the player its last
// line named; with no stream running, carries it out on a playing player, else a paused
// one. Unknown commands and a bus without players do nothing. Returns the exit status.
int sendCommand(QDBusConnection bus, const QString& argument);
