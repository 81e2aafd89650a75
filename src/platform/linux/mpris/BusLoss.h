#pragma once

#include <QDBusConnection>

class QObject;

// The end of a bus connection (the session ending, the bus daemon dying), which libdbus
// itself tells as a signal on the connection. The program and the adapter's helper both
// follow their session bus's end this way.
namespace BusLoss {

// Calls `slot` (a SLOT() of no arguments) of `receiver` once `bus` drops; false when the
// connection cannot be followed.
bool follow(QDBusConnection& bus, QObject* receiver, const char* slot);

}  // namespace BusLoss
