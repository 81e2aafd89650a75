#include "LoopbackHttpServer.h"

#include "HttpRequestHead.h"

#include <QFile>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QTcpSocket>
#include <QUrl>

#include <utility>

const QString LoopbackHttpServer::unreachableUrl = QStringLiteral("http://127.0.0.1:1");

namespace {

// In the source tree's fixtures, named by the build (a compiler's idea of this file's path
// may be relative or rewritten).
QString tlsFixture(const char* name)
{
    return QStringLiteral(VELLUM_TLS_FIXTURE_DIR "/") + QLatin1String(name);
}

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

bool LoopbackHttpServer::trustLoopbackCertificate()
{
    const QList<QSslCertificate> certificates = QSslCertificate::fromPath(tlsFixture("loopback-cert.pem"));
    if (certificates.isEmpty())
        return false;
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.addCaCertificates(certificates);
    QSslConfiguration::setDefaultConfiguration(configuration);
    return true;
}

LoopbackHttpServer::LoopbackHttpServer(Scheme scheme)
    : m_scheme(scheme)
{
    if (scheme == Scheme::https) {
        auto server = std::make_unique<QSslServer>();
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.setLocalCertificateChain(QSslCertificate::fromPath(tlsFixture("loopback-cert.pem")));
        configuration.setPrivateKey(QSslKey(fileBytes(tlsFixture("loopback-key.pem")), QSsl::Rsa));
        server->setSslConfiguration(configuration);
        m_server = std::move(server);
    } else {
        m_server = std::make_unique<QTcpServer>();
    }
    m_server->listen(QHostAddress::LocalHost);
    // Pending only once usable: for HTTPS, after the handshake.
    connect(m_server.get(), &QTcpServer::pendingConnectionAvailable, this, [this] {
        while (QTcpSocket* socket = m_server->nextPendingConnection()) {
            readRequestHeads(socket, this, [this, socket](const QByteArray& head) { take(socket, head); });
            connect(socket, &QTcpSocket::disconnected, this, [socket] { socket->deleteLater(); });
        }
    });
}

LoopbackHttpServer::~LoopbackHttpServer()
{
    // The sockets are the listening server's children and outlive this object's other
    // members: they must no longer call back into it while they close.
    for (QTcpSocket* socket : m_server->findChildren<QTcpSocket*>()) {
        socket->disconnect(this);
        socket->abort();
    }
}

QString LoopbackHttpServer::baseUrl() const
{
    return QStringLiteral("%1://127.0.0.1:%2")
        .arg(m_scheme == Scheme::https ? QStringLiteral("https") : QStringLiteral("http"))
        .arg(m_server->serverPort());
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

void LoopbackHttpServer::take(QTcpSocket* socket, const QByteArray& head)
{
    Request request;
    request.target = requestTarget(head);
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
    const Response response = handler != m_handlers.cend() ? (*handler)(request)
                                                           : Response{404, "not found", "text/plain"};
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
