#include "LoopbackHttpServer.h"

#include <QTcpSocket>
#include <QUrl>

#include <utility>

const QString LoopbackHttpServer::unreachableUrl = QStringLiteral("http://127.0.0.1:1");

LoopbackHttpServer::LoopbackHttpServer()
{
    m_server.listen(QHostAddress::LocalHost);
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = m_server.nextPendingConnection()) {
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
            connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
                m_pending.remove(socket);
                socket->deleteLater();
            });
        }
    });
}

LoopbackHttpServer::~LoopbackHttpServer()
{
    // The sockets are the listening server's children and outlive this object's other
    // members: they must no longer call back into it while they close.
    for (QTcpSocket* socket : m_server.findChildren<QTcpSocket*>()) {
        socket->disconnect(this);
        socket->abort();
    }
}

QString LoopbackHttpServer::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort());
}

QString LoopbackHttpServer::url(const QString& path) const
{
    return baseUrl() + path;
}

void LoopbackHttpServer::serve(const QString& path, Response response)
{
    m_handlers.insert(path, [response](const Request&) { return response; });
}

void LoopbackHttpServer::serve(const QString& path, Handler handler)
{
    m_handlers.insert(path, std::move(handler));
}

int LoopbackHttpServer::count(const QString& path) const
{
    return int(std::count_if(m_requests.begin(), m_requests.end(), [&](const Request& r) { return r.path == path; }));
}

void LoopbackHttpServer::read(QTcpSocket* socket)
{
    QByteArray& pending = m_pending[socket];
    pending += socket->readAll();
    const qsizetype end = pending.indexOf("\r\n\r\n");
    if (end < 0)
        return;
    const QByteArray head = pending.left(end);
    pending.clear();
    const QList<QByteArray> requestLine = head.left(head.indexOf("\r\n")).split(' ');
    Request request;
    request.target = requestLine.value(1);
    const QUrl url = QUrl::fromEncoded("http://127.0.0.1" + request.target);
    request.path = url.path();
    request.query = QUrlQuery(url);
    m_requests.push_back(request);
    if (m_heldPaths.contains(request.path))
        m_held.push_back({socket, request});
    else
        answer(socket, request);
}

void LoopbackHttpServer::hold(const QString& path)
{
    m_heldPaths.insert(path);
}

void LoopbackHttpServer::release(const QString& path)
{
    m_heldPaths.remove(path);
    const auto held = std::exchange(m_held, {});
    for (const auto& [socket, request] : held) {
        if (request.path != path)
            m_held.push_back({socket, request});
        else if (socket)
            answer(socket, request);
    }
}

void LoopbackHttpServer::answer(QTcpSocket* socket, const Request& request)
{
    const auto handler = m_handlers.constFind(request.path);
    const Response response = handler != m_handlers.cend() ? (*handler)(request) : Response{404, "not found", "text/plain"};
    if (response.hang)
        return;
    QByteArray message = "HTTP/1.1 " + QByteArray::number(response.status) + " Scripted\r\n";
    message += "Content-Type: " + response.contentType + "\r\n";
    message += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    if (!response.location.isEmpty())
        message += "Location: " + response.location + "\r\n";
    message += "Connection: close\r\n\r\n";
    message += response.body;
    socket->write(message);
    socket->disconnectFromHost();  // after the bytes are written
}
