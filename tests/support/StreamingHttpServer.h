#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTcpServer>

#include <chrono>
#include <memory>

class QTcpSocket;

// An HTTP/1.1 server on 127.0.0.1 for tests whose answers never end: every GET gets a
// 200 with no length, and then a body that goes on until the client goes away or
// `bytesPerAnswer` have been sent. The body comes as fast as the client takes it, or one
// byte each `interval` when one is given (a server trickling its answer). It counts the
// body bytes the kernel has taken, so a test can tell how far a client let it get.
//
// Like LoopbackHttpServer it runs on the thread that made it: the test must run that
// thread's event loop while it waits.
class StreamingHttpServer : public QObject {
public:
    struct Options {
        QByteArray contentType = "application/json";
        QByteArray head;  // sent first, e.g. the start of a JSON answer
        char filler = 'x';
        std::chrono::milliseconds interval{0};  // 0: as fast as the client reads
        qint64 bytesPerAnswer = qint64(256) << 20;  // then the server closes: no test runs away
    };

    explicit StreamingHttpServer(Options options);
    ~StreamingHttpServer() override;

    QString baseUrl() const;  // "http://127.0.0.1:<port>"
    QString url(const QString& path) const;

    // Body bytes the kernel took, over every connection so far.
    qint64 bytesSent() const { return m_bytesSent; }
    int requestCount() const { return m_requests; }
    // Connections still open: the client has neither closed them nor read to the end.
    int openConnections() const { return m_open; }

private:
    struct Stream {
        qint64 preambleLeft;  // bytes of the status line, headers and head not yet taken
        qint64 queued;        // body bytes handed to the socket
    };

    void answer(QTcpSocket* socket);
    // Keeps a chunk queued on the socket while the client reads.
    void feed(QTcpSocket* socket, Stream& stream);

    const Options m_options;
    std::unique_ptr<QTcpServer> m_server;
    qint64 m_bytesSent = 0;
    int m_requests = 0;
    int m_open = 0;
};
