#include "StreamingHttpServer.h"

#include "HttpRequestHead.h"

#include <QTcpSocket>
#include <QTimer>

namespace {

// What one socket is given at a time while it keeps up: enough to keep the kernel's
// buffers full, little enough that the server itself holds almost nothing.
constexpr qint64 chunkBytes = 64 * 1024;

}  // namespace

StreamingHttpServer::StreamingHttpServer(Options options)
    : m_options(std::move(options))
    , m_server(std::make_unique<QTcpServer>())
{
    m_server->listen(QHostAddress::LocalHost);
    connect(m_server.get(), &QTcpServer::pendingConnectionAvailable, this, [this] {
        while (QTcpSocket* socket = m_server->nextPendingConnection()) {
            ++m_open;
            readRequestHeads(socket, this, [this, socket](const QByteArray&) { answer(socket); });
            connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
                --m_open;
                socket->disconnect(this);
                socket->deleteLater();
            });
        }
    });
}

StreamingHttpServer::~StreamingHttpServer()
{
    for (QTcpSocket* socket : m_server->findChildren<QTcpSocket*>()) {
        socket->disconnect(this);
        socket->abort();
    }
}

QString StreamingHttpServer::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_server->serverPort());
}

QString StreamingHttpServer::url(const QString& path) const
{
    return baseUrl() + path;
}

void StreamingHttpServer::answer(QTcpSocket* socket)
{
    ++m_requests;
    const QByteArray preamble = "HTTP/1.1 200 Streaming\r\nContent-Type: " + m_options.contentType
        + "\r\nConnection: close\r\n\r\n" + m_options.head;
    socket->write(preamble);
    auto stream = std::make_shared<Stream>(Stream{preamble.size(), 0});
    const bool fast = m_options.interval.count() == 0;
    // Body bytes are counted as the kernel takes them, after the preamble's.
    connect(socket, &QTcpSocket::bytesWritten, this, [this, socket, stream, fast](qint64 written) {
        const qint64 ofPreamble = std::min(written, stream->preambleLeft);
        stream->preambleLeft -= ofPreamble;
        m_bytesSent += written - ofPreamble;
        if (fast)
            feed(socket, *stream);
    });
    if (fast) {
        feed(socket, *stream);
        return;
    }
    auto* ticks = new QTimer(socket);
    connect(ticks, &QTimer::timeout, socket, [this, socket, stream, ticks] {
        if (stream->queued >= m_options.bytesPerAnswer) {
            ticks->stop();
            socket->disconnectFromHost();
            return;
        }
        socket->write(QByteArray(1, m_options.filler));
        ++stream->queued;
    });
    ticks->start(m_options.interval);
}

void StreamingHttpServer::feed(QTcpSocket* socket, Stream& stream)
{
    while (socket->state() == QAbstractSocket::ConnectedState && socket->bytesToWrite() < chunkBytes) {
        if (stream.queued >= m_options.bytesPerAnswer) {
            socket->disconnectFromHost();
            return;
        }
        const qint64 size = std::min(chunkBytes, m_options.bytesPerAnswer - stream.queued);
        socket->write(QByteArray(size, m_options.filler));
        stream.queued += size;
    }
}
