#include "SwayIpc.h"

#include "WaylandLogging.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <utility>

namespace {

constexpr quint32 runCommand = 0;
constexpr quint32 getWorkspaces = 1;
constexpr quint32 subscribe = 2;
constexpr quint32 eventBit = 0x80000000u;
constexpr quint32 windowEvent = eventBit | 3;

// Vellum has at most one request of each kind in flight, a few hundred bytes in all: a
// socket that leaves this much of them unread has stopped reading.
constexpr qint64 largestUnreadRequests = 64 * 1024;

}  // namespace

SwayIpc::SwayIpc(const QString& socketPath, QObject* parent)
    : QObject(parent)
{
    connect(&m_socket, &SwayIpcSocket::readyRead, this, &SwayIpc::readMessages);
    connect(&m_socket, &SwayIpcSocket::connected, this, [this] {
        // Only events sway 1.7 knows: one unknown name (such as "output") refuses them all.
        send(subscribe, R"(["workspace","barconfig_update","window"])");
        askForWorkspaces();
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
    askForMove();
}

void SwayIpc::askForWorkspaces()
{
    if (!m_socket.isConnected())  // sway gone (or not there yet): nothing to ask
        return;
    if (m_workspaces.inFlight) {
        m_workspaces.askAgain = true;
        return;
    }
    m_workspaces.inFlight = true;
    send(getWorkspaces);
}

void SwayIpc::askForMove()
{
    if (!m_socket.isConnected() || !m_pendingMove)
        return;
    if (m_command.inFlight) {
        m_command.askAgain = true;
        return;
    }
    m_command.inFlight = true;
    send(runCommand, moveCommand(m_pendingMove->windowId, m_pendingMove->origin));
}

void SwayIpc::send(quint32 type, QByteArrayView payload)
{
    if (!m_socket.isConnected())
        return;
    m_socket.write(SwayIpcFraming::message(type, payload));
    if (m_socket.bytesToWrite() > largestUnreadRequests)
        letGo("sway's IPC socket stopped reading what Vellum asks");
}

void SwayIpc::letGo(const char* why)
{
    qCWarning(vellumWayland, "%s; no longer following sway's bars.", why);
    m_socket.abort();
    m_areas.clear();
    m_workspaces = {};
    m_command = {};
}

QByteArray SwayIpc::moveCommand(quint32 windowId, QPoint origin)
{
    return QStringLiteral("[id=%1] move absolute position %2 %3")
        .arg(windowId)
        .arg(origin.x())
        .arg(origin.y())
        .toUtf8();
}

quint32 SwayIpc::arrivingWindowIn(const QByteArray& payload)
{
    const QJsonObject event = QJsonDocument::fromJson(payload).object();
    const QString change = event.value(QLatin1String("change")).toString();
    if (change != QLatin1String("new") && change != QLatin1String("floating"))
        return 0;
    return quint32(event.value(QLatin1String("container")).toObject().value(QLatin1String("window")).toInteger());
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
    const SwayIpcFraming::Reader::Result read = m_reader.read(m_socket.readAll());
    for (const SwayIpcFraming::Message& message : read.messages) {
        if (!m_socket.isConnected())
            return;  // let go while answering an earlier one
        handleMessage(message.type, message.payload);
    }
    if (!m_socket.isConnected())
        return;
    switch (read.fault) {
    case SwayIpcFraming::Reader::Fault::none: break;
    case SwayIpcFraming::Reader::Fault::notSway: letGo("sway's IPC socket does not speak sway's IPC"); break;
    case SwayIpcFraming::Reader::Fault::tooLarge:
        letGo("sway's IPC socket announced a message larger than any of sway's");
        break;
    }
}

void SwayIpc::handleMessage(quint32 type, const QByteArray& payload)
{
    if (type == windowEvent) {
        // A window moved before sway had it is moved again once it has: when it is new and
        // when it floats (a first window floats only after sway has told of it).
        if (m_pendingMove && arrivingWindowIn(payload) == m_pendingMove->windowId)
            askForMove();
        return;
    }
    if (type & eventBit) {
        // Something that can move the bars changed: ask again.
        askForWorkspaces();
        return;
    }
    // Replies answer the request in flight of their kind; one nobody asked for is not read.
    Request* const answered = type == getWorkspaces ? &m_workspaces : type == runCommand ? &m_command : nullptr;
    if (answered == nullptr || !answered->inFlight)
        return;
    answered->inFlight = false;
    if (type == getWorkspaces)
        m_areas = visibleAreas(payload);
    if (std::exchange(answered->askAgain, false)) {
        if (type == getWorkspaces)
            askForWorkspaces();
        else
            askForMove();
    }
}
