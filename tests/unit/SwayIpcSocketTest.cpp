// The socket SwayIpc speaks to sway on, against a plain Unix socket of the test's own: writes
// the socket takes only in part, the end of the stream, and a server with no room for more
// connections.

#include "SwayIpcSocket.h"
#include "Wait.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace {

// A listening socket in a folder of the test's own, with a queue of `backlog` connections,
// and the ends of the connections it has taken.
class Server {
public:
    explicit Server(int backlog = 8)
        : m_path(m_directory.filePath(QStringLiteral("ipc.sock")))
    {
        m_listening = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        const sockaddr_un address = addressOf(m_path);
        if (::bind(m_listening, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0
            || ::listen(m_listening, backlog) != 0)
            ADD_FAILURE() << "cannot listen at " << m_path.toStdString() << ": " << std::strerror(errno);
    }
    ~Server()
    {
        for (const int end : m_ends)
            ::close(end);
        ::close(m_listening);
    }

    const QString& path() const { return m_path; }

    // The end of the next connection, once a client has made one; -1 if none comes.
    int accept()
    {
        int end = -1;
        waitUntil([&] {
            end = ::accept4(m_listening, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            return end >= 0;
        });
        if (end >= 0)
            m_ends.push_back(end);
        return end;
    }

    // Connects a client that is not the one tested; false once the queue is full.
    bool connectOther()
    {
        const int client = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        m_ends.push_back(client);
        const sockaddr_un address = addressOf(m_path);
        return ::connect(client, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    }

    static sockaddr_un addressOf(const QString& path)
    {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray encoded = path.toLocal8Bit();
        std::memcpy(address.sun_path, encoded.constData(), size_t(encoded.size()));
        return address;
    }

private:
    QTemporaryDir m_directory;
    QString m_path;
    int m_listening = -1;
    std::vector<int> m_ends;
};

// Whatever waits at `end` now.
QByteArray readWaiting(int end)
{
    QByteArray bytes;
    char piece[4096];
    for (ssize_t got; (got = ::recv(end, piece, sizeof piece, 0)) > 0;)
        bytes.append(piece, got);
    return bytes;
}

TEST(SwayIpcSocketTest, WritesTheSocketTakesInPartArriveWholeAndInOrder)
{
    Server server;
    SwayIpcSocket socket;
    socket.connectToServer(server.path());
    ASSERT_TRUE(socket.isConnected());
    const int end = server.accept();
    ASSERT_GE(end, 0);

    // Far more than the socket's buffers hold, so most of it waits for them to empty.
    QByteArray large(4 * 1024 * 1024, Qt::Uninitialized);
    for (qsizetype i = 0; i < large.size(); ++i)
        large[i] = char(i % 251);
    socket.write(large);
    EXPECT_GT(socket.bytesToWrite(), 0) << "the socket took it all at once: nothing was left to queue";
    socket.write("and after it");

    QByteArray received;
    ASSERT_TRUE(waitUntil([&] {
        received += readWaiting(end);
        return received.size() >= large.size() + 12;
    }));
    EXPECT_TRUE(received == large + "and after it");
    EXPECT_EQ(socket.bytesToWrite(), 0);
    EXPECT_TRUE(socket.isConnected());
}

TEST(SwayIpcSocketTest, WhatCameBeforeTheEndIsReadAndTheEndClosesTheSocket)
{
    Server server;
    SwayIpcSocket socket;
    QByteArray read;
    bool connectedWhileReading = true;
    QObject::connect(&socket, &SwayIpcSocket::readyRead, [&] {
        read += socket.readAll();
        connectedWhileReading = connectedWhileReading && socket.isConnected();
    });
    socket.connectToServer(server.path());
    const int end = server.accept();
    ASSERT_GE(end, 0);

    ASSERT_EQ(::send(end, "last words", 10, 0), 10);
    ::shutdown(end, SHUT_RDWR);
    ASSERT_TRUE(waitUntil([&] { return !socket.isConnected(); }));
    EXPECT_EQ(read, "last words");
    EXPECT_TRUE(connectedWhileReading);
}

TEST(SwayIpcSocketTest, AWriteToAPeerThatHasGoneClosesTheSocket)
{
    Server server;
    SwayIpcSocket socket;
    socket.connectToServer(server.path());
    const int end = server.accept();
    ASSERT_GE(end, 0);
    ::shutdown(end, SHUT_RD);
    socket.write("anyone?");  // and raises no SIGPIPE, which would end the test
    EXPECT_FALSE(socket.isConnected());
}

TEST(SwayIpcSocketTest, AServerWithAFullQueueOfConnectionsIsAskedAgainUntilItTakesOne)
{
    Server server(0);
    int others = 0;
    while (others < 8 && server.connectOther())
        ++others;
    ASSERT_LT(others, 8) << "the queue of connections never filled";

    SwayIpcSocket socket;
    int connected = 0;
    QObject::connect(&socket, &SwayIpcSocket::connected, [&] { ++connected; });
    socket.connectToServer(server.path());
    EXPECT_FALSE(socket.isConnected());
    for (int i = 0; i < others; ++i)
        ASSERT_GE(server.accept(), 0);  // room again
    ASSERT_TRUE(waitUntil([&] { return socket.isConnected(); }));
    EXPECT_EQ(connected, 1);
}

TEST(SwayIpcSocketTest, NoSocketAtThePathLeavesItUnconnected)
{
    const QTemporaryDir directory;
    const QString paths[] = {
        directory.filePath(QStringLiteral("nothing-here.sock")), QString(),
        QString(200, u'x'),  // longer than a socket's address can be
    };
    for (const QString& path : paths) {
        SwayIpcSocket socket;
        socket.connectToServer(path);
        EXPECT_FALSE(socket.isConnected()) << path.toStdString();
        socket.write("lost");
        EXPECT_EQ(socket.bytesToWrite(), 0);
    }
}

}  // namespace
