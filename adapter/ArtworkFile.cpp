#include "ArtworkFile.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

// Reads at most `limit` + 1 bytes, so a file that grew past the limit since fstat is caught.
bool readAll(int fd, qint64 limit, QByteArray& bytes)
{
    bytes.resize(limit + 1);
    qint64 total = 0;
    while (total < bytes.size()) {
        const ssize_t count = ::read(fd, bytes.data() + total, std::size_t(bytes.size() - total));
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return false;
        if (count == 0)
            break;
        total += count;
    }
    if (total > limit)
        return false;
    bytes.truncate(total);
    return true;
}

}  // namespace

QByteArray ArtworkFile::base64(const QString& path)
{
    if (path.isEmpty())
        return {};
    // Looked at through an O_PATH handle, which opens nothing: opening a device can act (a
    // new pseudo-terminal for /dev/ptmx) and opening a FIFO can block.
    const Descriptor handle(::open(QFile::encodeName(path).constData(), O_PATH | O_CLOEXEC));
    struct stat status {};
    if (handle.get() < 0 || ::fstat(handle.get(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_size > maximumBytes)
        return {};
    const qint64 modifiedNs = qint64(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec;
    if (path == m_path && status.st_dev == m_device && status.st_ino == m_inode && status.st_size == m_size
        && modifiedNs == m_modifiedNs)
        return m_base64;

    // The very file looked at, opened through the handle: the path may name another by now.
    const QByteArray handlePath = "/proc/self/fd/" + QByteArray::number(handle.get());
    const Descriptor file(::open(handlePath.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    QByteArray bytes;
    if (file.get() < 0 || !readAll(file.get(), maximumBytes, bytes) || bytes.isEmpty())
        return {};
    m_path = path;
    m_device = status.st_dev;
    m_inode = status.st_ino;
    m_size = qint64(status.st_size);
    m_modifiedNs = modifiedNs;
    m_base64 = bytes.toBase64();
    return m_base64;
}
