#pragma once

#include <QByteArray>

#include <functional>

class QObject;
class QTcpSocket;

// Reads what a client sends on `socket` and hands `onHead` the head of each request (its
// request line and headers, without the blank line that ends them) once the head is whole.
// Bodies are not read: the loopback servers answer requests without one. `context` owns the
// reading: it stops when `context` is destroyed or disconnects from the socket.
void readRequestHeads(QTcpSocket* socket, QObject* context, std::function<void(const QByteArray& head)> onHead);

// The target of a request's head, e.g. "/search?term=a%20b" from "GET /search?term=a%20b HTTP/1.1".
QByteArray requestTarget(const QByteArray& head);
