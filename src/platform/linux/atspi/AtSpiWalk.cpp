/*
 * Answers the tree's questions with blocking D-Bus calls that pass through call(), which applies
 * the time limits and remembers when the walk is over. The connection, deadline and over flag are
 * plain members without a lock, so a walk stays on one thread. A failed reply, or one of an
 * unexpected signature, comes back as a missing answer.
 */
#include "AtSpiWalk.h"

#include "AccessibilityBus.h"
#include "AtSpiProtocol.h"
#include "MprisNames.h"

#include <QDBusError>
#include <QDBusVariant>

#include <algorithm>

AtSpiWalk::AtSpiWalk(std::shared_ptr<AccessibilityBus> bus, const AtSpiLimits& limits)
    : m_bus(std::move(bus))
    , m_limits(limits)
    , m_deadline(limits.walkBudget)
{
}

std::optional<QDBusConnection> AtSpiWalk::connection()
{
    // The outer optional tells whether connecting was tried, the inner one whether it worked, so a
    // failed attempt is remembered and not repeated in this walk.
    if (!m_connection)
        m_connection = m_bus ? m_bus->connection(m_limits.callTimeout) : std::nullopt;
    return *m_connection;
}

std::optional<QDBusMessage> AtSpiWalk::call(const QString& service, const QString& path, const QString& interface,
    const QString& method, const QList<QVariant>& arguments)
{
    if (m_over || m_deadline.hasExpired())
        return std::nullopt;
    const std::optional<QDBusConnection> bus = connection();
    if (!bus) {
        m_over = true;
        return std::nullopt;
    }
    QDBusMessage request = QDBusMessage::createMethodCall(service, path, interface, method);
    request.setArguments(arguments);
    // With a call timeout of 1000 ms and 300 ms of budget left, the call waits 300 ms. The floor
    // of 1 ms covers a budget that ran out while connecting.
    const auto timeout = std::min<qint64>(m_limits.callTimeout.count(), m_deadline.remainingTime());
    const QDBusMessage reply = bus->call(request, QDBus::Block, int(std::max<qint64>(timeout, 1)));
    if (reply.type() == QDBusMessage::ReplyMessage)
        return reply;
    // Silence or a lost connection ends the walk. Another error, such as an unknown method, fails
    // this call alone and the walk goes on.
    const QDBusError::ErrorType error = QDBusError(reply).type();
    if (error == QDBusError::NoReply || error == QDBusError::Timeout || error == QDBusError::Disconnected)
        m_over = true;
    return std::nullopt;
}

std::optional<std::uint32_t> AtSpiWalk::processOf(const QString& service)
{
    const auto reply = call(MprisNames::busService, MprisNames::busPath, MprisNames::busService,
        QStringLiteral("GetConnectionUnixProcessID"), {service});
    if (!reply || reply->signature() != QLatin1String("u"))
        return std::nullopt;
    return reply->arguments().constFirst().toUInt();
}

std::optional<AtSpiObject> AtSpiWalk::applicationOf(std::int64_t processIdentifier)
{
    // The registry's root has the registered applications as its children. The bus is asked for
    // each one's process until one matches: a match at the second application costs three calls,
    // one for the list and two for processes.
    const auto applications = children({AtSpiProtocol::registryService, AtSpiProtocol::rootPath});
    if (!applications)
        return std::nullopt;
    for (const AtSpiObject& application : *applications) {
        const std::optional<std::uint32_t> process = processOf(application.service);
        if (process && *process == processIdentifier)
            return application;
    }
    return std::nullopt;
}

std::optional<QList<AtSpiObject>> AtSpiWalk::children(const AtSpiObject& object)
{
    const auto reply =
        call(object.service, object.path, AtSpiProtocol::accessibleInterface, QStringLiteral("GetChildren"));
    if (!reply)
        return std::nullopt;
    return AtSpiProtocol::objectReferences(*reply, m_limits.childrenPerObject);
}

std::optional<std::uint32_t> AtSpiWalk::role(const AtSpiObject& object)
{
    const auto reply = call(object.service, object.path, AtSpiProtocol::accessibleInterface, QStringLiteral("GetRole"));
    if (!reply || reply->signature() != QLatin1String("u"))
        return std::nullopt;
    return reply->arguments().constFirst().toUInt();
}

std::optional<QString> AtSpiWalk::name(const AtSpiObject& object)
{
    const auto reply = call(object.service, object.path, MprisNames::propertiesInterface, QStringLiteral("Get"),
        {AtSpiProtocol::accessibleInterface, QStringLiteral("Name")});
    if (!reply || reply->signature() != QLatin1String("v"))
        return std::nullopt;
    const QVariant value = reply->arguments().constFirst().value<QDBusVariant>().variant();
    // A name of another type counts as missing instead of being converted to text.
    if (value.metaType() != QMetaType::fromType<QString>())
        return std::nullopt;
    return value.toString();
}

bool AtSpiWalk::doAction(const AtSpiObject& object, int index)
{
    const auto reply =
        call(object.service, object.path, AtSpiProtocol::actionInterface, QStringLiteral("DoAction"), {index});
    return reply && reply->signature() == QLatin1String("b") && reply->arguments().constFirst().toBool();
}
