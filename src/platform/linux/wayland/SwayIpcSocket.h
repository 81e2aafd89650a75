#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QObject>
#include <QSocketNotifier>
#include <QString>
#include <QTimer>

#include <utility>

// The client end of sway's IPC socket: a non-blocking Unix stream socket on the event loop,
// with no more than QtCore (QtNetwork would cost megabytes resident for this one socket).
// Writes never block: what the socket does not take at once waits for it to be writable.
// Reads take what there is (a megabyte at a time, then the event loop's turn); the end of
// the stream or an error closes the socket, with no warning, after what came before it has
// been read. Main thread.
class SwayIpcSocket final : public QObject {
    Q_OBJECT

public:
    explicit SwayIpcSocket(QObject* parent = nullptr);
    ~SwayIpcSocket() override;

    // Connects to the socket at `path`; connected() follows, at once if the socket takes
    // the connection (as it does unless its queue of connections is full).
    void connectToServer(const QString& path);

    bool isConnected() const { return m_descriptor >= 0; }
    // Queues `bytes` behind what waits already, and writes as much as the socket takes.
    void write(QByteArrayView bytes);
    // Bytes written but not yet taken by the socket.
    qsizetype bytesToWrite() const { return m_unwritten.size(); }
    // What has arrived since the last call.
    QByteArray readAll() { return std::exchange(m_received, {}); }
    // Closes at once, dropping whatever was not written.
    void abort();

signals:
    void connected();
    void readyRead();

private:
    void tryToConnect();
    void readAvailable();
    void writeQueued();

    int m_descriptor = -1;
    QSocketNotifier m_readable{QSocketNotifier::Read};
    QSocketNotifier m_writable{QSocketNotifier::Write};
    QByteArray m_received;
    QByteArray m_unwritten;
    QString m_path;
    QTimer m_retry;  // while the server's queue of connections is full
    int m_retriesLeft = 0;
};
