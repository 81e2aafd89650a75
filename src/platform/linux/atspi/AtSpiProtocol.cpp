/*
 * Decodes a D-Bus reply that lists accessible objects into pairs of service and path, checking the
 * signature before anything is demarshalled.
 */
#include "AtSpiProtocol.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>

namespace AtSpiProtocol {

std::optional<QList<ObjectReference>> objectReferences(const QDBusMessage& reply, qsizetype limit)
{
    if (reply.type() != QDBusMessage::ReplyMessage || reply.signature() != QLatin1String("a(so)"))
        return std::nullopt;
    QList<ObjectReference> found;
    const QDBusArgument list = reply.arguments().constFirst().value<QDBusArgument>();
    list.beginArray();
    // Null references use up the limit too: with a limit of 3 and a null second element, at most
    // two references come back.
    for (qsizetype read = 0; read < limit && !list.atEnd(); ++read) {
        QString service;
        QDBusObjectPath path;
        list.beginStructure();
        list >> service >> path;
        list.endStructure();
        if (path.path() != nullPath)
            found.push_back({service, path.path()});
    }
    list.endArray();
    return found;
}

}  // namespace AtSpiProtocol
