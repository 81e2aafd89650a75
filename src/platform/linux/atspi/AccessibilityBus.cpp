#include "AccessibilityBus.h"

#include "AtSpiProtocol.h"

#include <QDBusMessage>

#include <atomic>

namespace {

QString uniqueConnectionName()
{
    static std::atomic<int> counter = 0;
    return QStringLiteral("vellum-accessibility-%1").arg(counter++);
}

}  // namespace

AccessibilityBus::AccessibilityBus()
    : m_name(uniqueConnectionName())
{
}

AccessibilityBus::~AccessibilityBus()
{
    if (m_connected)
        QDBusConnection::disconnectFromBus(m_name);
}

std::optional<QString> AccessibilityBus::address(std::chrono::milliseconds timeout)
{
    const QDBusMessage request = QDBusMessage::createMethodCall(AtSpiProtocol::busLauncherService,
        AtSpiProtocol::busLauncherPath, AtSpiProtocol::busLauncherInterface, QStringLiteral("GetAddress"));
    const QDBusMessage reply = QDBusConnection::sessionBus().call(request, QDBus::Block, int(timeout.count()));
    if (reply.type() != QDBusMessage::ReplyMessage || reply.signature() != QLatin1String("s"))
        return std::nullopt;
    const QString answer = reply.arguments().constFirst().toString();
    if (answer.isEmpty())
        return std::nullopt;
    return answer;
}

std::optional<QDBusConnection> AccessibilityBus::connection(std::chrono::milliseconds timeout)
{
    std::lock_guard lock(m_mutex);
    if (m_connected) {
        QDBusConnection existing(m_name);
        if (existing.isConnected())
            return existing;
        QDBusConnection::disconnectFromBus(m_name);
        m_connected = false;
    }
    const std::optional<QString> busAddress = address(timeout);
    if (!busAddress)
        return std::nullopt;
    QDBusConnection made = QDBusConnection::connectToBus(*busAddress, m_name);
    m_connected = true;  // a failed connection is registered under the name as well
    if (!made.isConnected())
        return std::nullopt;
    return made;
}
