#pragma once

#include "SwayIpcFraming.h"
#include "SwayIpcSocket.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QRect>

#include <optional>

// What Vellum on XWayland needs of sway, over sway's IPC socket: the part of each output
// that its bars leave to windows (X11 clients learn nothing of the bars from the X server,
// since no X window manager there publishes a work area), and moving the panel where it
// belongs (sway centres every new floating window). Follows workspace and bar changes (an
// output coming or going moves workspaces too); falls silent when sway goes away.
//
// Bounded whatever the socket does: one request of each kind in flight (changes meanwhile
// ask once more when the answer comes), a message larger than sway's refused, and a socket
// that stops reading what it is sent let go; each of those is said in one line on standard
// error. Main thread.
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

    // The usable areas of the visible workspaces in a GET_WORKSPACES reply.
    static QList<QRect> visibleAreas(const QByteArray& workspacesReply);
    // The command that moves the X11 window `windowId` to `origin`.
    static QByteArray moveCommand(quint32 windowId, QPoint origin);
    // The X11 window that a window event shows arriving (sway made it, or made it float,
    // after which a move can take); 0 for any other event.
    static quint32 arrivingWindowIn(const QByteArray& windowEvent);

private:
    // A kind of request, of which one at a time is in flight.
    struct Request {
        bool inFlight = false;
        bool askAgain = false;  // wanted once more when the one in flight is answered
    };

    void askForWorkspaces();
    void askForMove();
    void send(quint32 type, QByteArrayView payload = {});
    void readMessages();
    void handleMessage(quint32 type, const QByteArray& payload);
    void letGo(const char* why);

    SwayIpcSocket m_socket;
    SwayIpcFraming::Reader m_reader;
    Request m_workspaces;
    Request m_command;
    QList<QRect> m_areas;
    struct Move {
        quint32 windowId;
        QPoint origin;
    };
    std::optional<Move> m_pendingMove;  // the last window asked for, until sway shows it
};
