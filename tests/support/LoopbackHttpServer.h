#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QTcpServer>
#include <QUrlQuery>

#include <functional>
#include <memory>
#include <vector>

class QTcpSocket;

// A small HTTP/1.1 server on 127.0.0.1 for tests: answers GET requests from scripted
// responses per path and records every request it receives. It runs on the thread that
// made it, so the test must run that thread's event loop while it waits (waitUntil does).
// It speaks HTTPS when asked, with a certificate that only trustLoopbackCertificate()
// makes clients of this process accept.
class LoopbackHttpServer : public QObject {
public:
    // An address where nothing listens: connections are refused at once.
    static const QString unreachableUrl;

    enum class Scheme { http, https };
    // Adds the HTTPS server's certificate to this process's default trusted authorities.
    static bool trustLoopbackCertificate();

    struct Request {
        QByteArray target;  // as sent, e.g. "/search?term=a%20b&entity=album"
        QString path;       // decoded path, e.g. "/search"
        QUrlQuery query;
    };

    struct Response {
        int status = 200;
        QByteArray body;
        QByteArray contentType = "application/json";
        QByteArray location;  // sent as "Location" when not empty
        bool hang = false;    // never answer; the connection stays open until the server ends
    };

    using Handler = std::function<Response(const Request&)>;

    explicit LoopbackHttpServer(Scheme scheme = Scheme::http);
    ~LoopbackHttpServer() override;

    QString baseUrl() const;  // "http://127.0.0.1:<port>", or https
    QString url(const QString& path) const;

    void serve(const QString& path, Response response);
    void serve(const QString& path, Handler handler);

    // Requests for `path` get no answer until release(path), which answers them.
    void hold(const QString& path);
    void release(const QString& path);

    std::vector<Request> requests() const { return m_requests; }
    int count(const QString& path) const;

private:
    void take(QTcpSocket* socket, const QByteArray& head);
    void answer(QTcpSocket* socket, const Request& request);

    const Scheme m_scheme;
    std::unique_ptr<QTcpServer> m_server;
    QHash<QString, Handler> m_handlers;
    QSet<QString> m_heldPaths;
    QList<std::pair<QPointer<QTcpSocket>, Request>> m_held;
    std::vector<Request> m_requests;
};
