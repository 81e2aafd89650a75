#include "SingleInstance.h"

#include <QDBusConnectionInterface>

namespace SingleInstance {

Claim claim(QDBusConnection bus, const QString& name)
{
    if (!bus.isConnected() || bus.interface() == nullptr)
        return Claim::noBus;
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply = bus.interface()->registerService(
        name, QDBusConnectionInterface::DontQueueService, QDBusConnectionInterface::DontAllowReplacement);
    if (!reply.isValid())
        return Claim::noBus;
    return reply.value() == QDBusConnectionInterface::ServiceRegistered ? Claim::owned : Claim::alreadyTaken;
}

}  // namespace SingleInstance
