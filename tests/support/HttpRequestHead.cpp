#include "HttpRequestHead.h"

#include <QTcpSocket>

#include <memory>

void readRequestHeads(QTcpSocket* socket, QObject* context, std::function<void(const QByteArray& head)> onHead)
{
    auto pending = std::make_shared<QByteArray>();
    QObject::connect(socket, &QTcpSocket::readyRead, context, [socket, pending, onHead = std::move(onHead)] {
        *pending += socket->readAll();
        for (qsizetype end = pending->indexOf("\r\n\r\n"); end >= 0; end = pending->indexOf("\r\n\r\n")) {
            const QByteArray head = pending->left(end);
            pending->remove(0, end + 4);
            onHead(head);
        }
    });
}

QByteArray requestTarget(const QByteArray& head)
{
    return head.left(head.indexOf("\r\n")).split(' ').value(1);
}
