#pragma once

#include <QByteArray>
#include <QList>
#include <QLocalSocket>
#include <QObject>
#include <QPoint>
#include <QRect>

#include <optional>

// What Vellum on XWayland needs of sway, over sway's IPC socket: the part of each output
// that its bars leave to windows (X11 clients learn nothing of the bars from the X server,
// since no X window manager there publishes a work area), and moving the panel where it
// belongs (sway centres every new floating window). Follows workspace and bar changes (an
// output coming or going moves workspaces too); falls silent when sway goes away. Main thread.
class SwayIpc final : public QObject {
    Q_OBJECT

public:
    // Reads from the socket at `socketPath` (sway's SWAYSOCK).
    explicit SwayIpc(const QString& socketPath, QObject* parent = nullptr);

    // The usable area inside `screenGeometry` (global, logical), once sway has told it.
    std::optional<QRect> workAreaWithin(const QRect& screenGeometry) const;

    // Moves the X11 window `windowId` so that its top-left corner is at `origin` (global):
    // at once if sway has it, else as soon as sway has made it a floating window.
    void moveWindow(quint32 windowId, QPoint origin);

    // sway's IPC framing: the magic, the payload's length and the message type, in the
    // machine's byte order, then the payload.
    static QByteArray message(quint32 type, const QByteArray& payload = {});
    // The usable areas of the visible workspaces in a GET_WORKSPACES reply.
    static QList<QRect> visibleAreas(const QByteArray& workspacesReply);
    // The command that moves the X11 window `windowId` to `origin`.
    static QByteArray moveCommand(quint32 windowId, QPoint origin);
    // The X11 window that a window event shows arriving (sway made it, or made it float,
    // after which a move can take); 0 for any other event.
    static quint32 arrivingWindowIn(const QByteArray& windowEvent);

private:
    void send(quint32 type, const QByteArray& payload = {});
    void readMessages();
    void handleMessage(quint32 type, const QByteArray& payload);

    QLocalSocket m_socket;
    QByteArray m_buffer;
    QList<QRect> m_areas;
    struct Move {
        quint32 windowId;
        QPoint origin;
    };
    std::optional<Move> m_pendingMove;  // the last window asked for, until sway shows it
};
