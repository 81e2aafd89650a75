#include "SwayIpc.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstring>

namespace {

constexpr char magic[] = "i3-ipc";
constexpr qsizetype magicLength = sizeof magic - 1;
constexpr qsizetype headerLength = magicLength + 2 * qsizetype(sizeof(quint32));
// A reply larger than this is not sway's: reading stops rather than buffering it.
constexpr quint32 largestPayload = 16 * 1024 * 1024;

constexpr quint32 runCommand = 0;
constexpr quint32 getWorkspaces = 1;
constexpr quint32 subscribe = 2;
constexpr quint32 eventBit = 0x80000000u;
constexpr quint32 windowEvent = eventBit | 3;

}  // namespace

SwayIpc::SwayIpc(const QString& socketPath, QObject* parent)
    : QObject(parent)
{
    connect(&m_socket, &QLocalSocket::readyRead, this, &SwayIpc::readMessages);
    connect(&m_socket, &QLocalSocket::connected, this, [this] {
        // Only events sway 1.7 knows: one unknown name (such as "output") refuses them all.
        send(subscribe, QByteArrayLiteral(R"(["workspace","barconfig_update","window"])"));
        send(getWorkspaces);
    });
    m_socket.connectToServer(socketPath);
}

std::optional<QRect> SwayIpc::workAreaWithin(const QRect& screenGeometry) const
{
    for (const QRect& area : m_areas) {
        if (screenGeometry.contains(area))
            return area;
    }
    return std::nullopt;
}

void SwayIpc::moveWindow(quint32 windowId, QPoint origin)
{
    m_pendingMove = Move{windowId, origin};
    send(runCommand, moveCommand(windowId, origin));
}

void SwayIpc::send(quint32 type, const QByteArray& payload)
{
    if (m_socket.state() == QLocalSocket::ConnectedState)  // sway gone (or not there yet): nothing to ask
        m_socket.write(message(type, payload));
}

QByteArray SwayIpc::moveCommand(quint32 windowId, QPoint origin)
{
    return QStringLiteral("[id=%1] move absolute position %2 %3").arg(windowId).arg(origin.x()).arg(origin.y()).toUtf8();
}

quint32 SwayIpc::arrivingWindowIn(const QByteArray& windowEvent)
{
    const QJsonObject event = QJsonDocument::fromJson(windowEvent).object();
    const QString change = event.value(QLatin1String("change")).toString();
    if (change != QLatin1String("new") && change != QLatin1String("floating"))
        return 0;
    return quint32(event.value(QLatin1String("container")).toObject().value(QLatin1String("window")).toInteger());
}

QByteArray SwayIpc::message(quint32 type, const QByteArray& payload)
{
    QByteArray bytes(magic, magicLength);
    const auto length = quint32(payload.size());
    bytes.append(reinterpret_cast<const char*>(&length), sizeof length);
    bytes.append(reinterpret_cast<const char*>(&type), sizeof type);
    return bytes + payload;
}

QList<QRect> SwayIpc::visibleAreas(const QByteArray& workspacesReply)
{
    QList<QRect> areas;
    const QJsonArray workspaces = QJsonDocument::fromJson(workspacesReply).array();
    for (const QJsonValue& value : workspaces) {
        const QJsonObject workspace = value.toObject();
        const QJsonObject rect = workspace.value(QLatin1String("rect")).toObject();
        const QRect area(rect.value(QLatin1String("x")).toInt(), rect.value(QLatin1String("y")).toInt(),
            rect.value(QLatin1String("width")).toInt(), rect.value(QLatin1String("height")).toInt());
        if (workspace.value(QLatin1String("visible")).toBool() && area.isValid())
            areas.push_back(area);
    }
    return areas;
}

void SwayIpc::readMessages()
{
    m_buffer += m_socket.readAll();
    while (m_buffer.size() >= headerLength) {
        quint32 length = 0;
        quint32 type = 0;
        std::memcpy(&length, m_buffer.constData() + magicLength, sizeof length);
        std::memcpy(&type, m_buffer.constData() + magicLength + sizeof length, sizeof type);
        if (!m_buffer.startsWith(magic) || length > largestPayload) {
            m_socket.abort();  // not sway speaking
            m_buffer.clear();
            return;
        }
        if (m_buffer.size() < headerLength + qsizetype(length))
            return;
        const QByteArray payload = m_buffer.mid(headerLength, length);
        m_buffer.remove(0, headerLength + length);
        handleMessage(type, payload);
    }
}

void SwayIpc::handleMessage(quint32 type, const QByteArray& payload)
{
    if (type == windowEvent) {
        // A window moved before sway had it is moved again once it has: when it is new and
        // when it floats (a first window floats only after sway has told of it).
        if (m_pendingMove && arrivingWindowIn(payload) == m_pendingMove->windowId)
            send(runCommand, moveCommand(m_pendingMove->windowId, m_pendingMove->origin));
        return;
    }
    if (type & eventBit) {
        // Something that can move the bars changed: ask again.
        send(getWorkspaces);
        return;
    }
    if (type == getWorkspaces)
        m_areas = visibleAreas(payload);
}
