#include "SwayIpcSocket.h"

#include "WaylandLogging.h"

#include <QFile>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace {

using namespace std::chrono_literals;

// sway keeps a queue of three connections, which a session's bars and tools starting with
// it can fill; Linux then refuses at once rather than waiting, and nothing signals room.
// So the connection is tried again at this pace, for as long as QLocalSocket used to wait.
constexpr std::chrono::milliseconds retryInterval = 100ms;
constexpr int connectionRetries = 300;

// Whatever arrives is read in one go up to this much; the rest on the next turn of the
// event loop, so that a peer that writes without end cannot keep it or fill memory.
constexpr qsizetype largestReadAtOnce = 1024 * 1024;

bool wouldBlock(int error)
{
    return error == EAGAIN || error == EWOULDBLOCK;
}

}  // namespace

SwayIpcSocket::SwayIpcSocket(QObject* parent)
    : QObject(parent)
{
    m_retry.setSingleShot(true);
    m_retry.setInterval(retryInterval);
    connect(&m_retry, &QTimer::timeout, this, &SwayIpcSocket::tryToConnect);
    connect(&m_readable, &QSocketNotifier::activated, this, &SwayIpcSocket::readAvailable);
    connect(&m_writable, &QSocketNotifier::activated, this, &SwayIpcSocket::writeQueued);
}

SwayIpcSocket::~SwayIpcSocket()
{
    abort();
}

void SwayIpcSocket::connectToServer(const QString& path)
{
    abort();
    m_path = path;
    m_retriesLeft = connectionRetries;
    tryToConnect();
}

void SwayIpcSocket::tryToConnect()
{
    const QByteArray encodedPath = QFile::encodeName(m_path);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (encodedPath.isEmpty() || encodedPath.size() >= qsizetype(sizeof address.sun_path)) {
        qCDebug(vellumWayland, "No socket can be at \"%s\".", encodedPath.constData());
        return;
    }
    std::memcpy(address.sun_path, encodedPath.constData(), size_t(encodedPath.size()));

    const int descriptor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (descriptor < 0) {
        qCDebug(vellumWayland, "No socket for sway's IPC: %s.", std::strerror(errno));
        return;
    }
    if (::connect(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        const int error = errno;
        ::close(descriptor);
        if ((wouldBlock(error) || error == EINTR) && m_retriesLeft-- > 0) {
            m_retry.start();
            return;
        }
        qCDebug(vellumWayland, "Cannot connect to sway's IPC at \"%s\": %s.", encodedPath.constData(),
            std::strerror(error));
        return;
    }
    m_descriptor = descriptor;
    m_readable.setSocket(descriptor);
    m_readable.setEnabled(true);
    m_writable.setSocket(descriptor);  // enabled only while writes wait
    emit connected();
}

void SwayIpcSocket::write(QByteArrayView bytes)
{
    if (!isConnected())
        return;
    m_unwritten.append(bytes);
    writeQueued();
}

void SwayIpcSocket::writeQueued()
{
    while (!m_unwritten.isEmpty()) {
        const ssize_t sent = ::send(m_descriptor, m_unwritten.constData(), size_t(m_unwritten.size()), MSG_NOSIGNAL);
        const int error = sent < 0 ? errno : 0;
        if (error == EINTR)
            continue;
        if (error != 0 && !wouldBlock(error)) {
            qCDebug(vellumWayland, "sway's IPC socket closed: %s.", std::strerror(error));
            abort();
            return;
        }
        if (sent <= 0)
            break;
        m_unwritten.remove(0, sent);
    }
    m_writable.setEnabled(!m_unwritten.isEmpty());
}

void SwayIpcSocket::readAvailable()
{
    bool ended = false;
    char piece[16 * 1024];
    for (qsizetype readNow = 0; readNow < largestReadAtOnce;) {
        const ssize_t got = ::recv(m_descriptor, piece, sizeof piece, 0);
        if (got > 0) {
            m_received.append(piece, got);
            readNow += got;
            continue;
        }
        const int error = got < 0 ? errno : 0;
        if (error == EINTR)
            continue;
        ended = !wouldBlock(error);
        if (ended)
            qCDebug(vellumWayland, "sway's IPC socket closed: %s.", got == 0 ? "by sway" : std::strerror(error));
        break;
    }
    // What came before the end is read while still connected, as it was sent.
    if (!m_received.isEmpty())
        emit readyRead();
    if (ended)
        abort();
}

void SwayIpcSocket::abort()
{
    m_retry.stop();
    m_received.clear();
    m_unwritten.clear();
    if (m_descriptor < 0)
        return;
    // The notifiers let go of the descriptor before it is closed (and may be the caller:
    // QSocketNotifier allows that from within its own activation).
    m_readable.setSocket(-1);
    m_writable.setSocket(-1);
    ::close(std::exchange(m_descriptor, -1));
}
