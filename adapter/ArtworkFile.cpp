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
    // Non-blocking, so that opening a FIFO without a writer returns at once; fstat then refuses it.
    const Descriptor file(::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    struct stat status {};
    if (file.get() < 0 || ::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_size > maximumBytes)
        return {};
    const qint64 modifiedNs = qint64(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec;
    if (path == m_path && status.st_dev == m_device && status.st_ino == m_inode && status.st_size == m_size
        && modifiedNs == m_modifiedNs)
        return m_base64;

    QByteArray bytes;
    if (!readAll(file.get(), maximumBytes, bytes) || bytes.isEmpty())
        return {};
    m_path = path;
    m_device = status.st_dev;
    m_inode = status.st_ino;
    m_size = qint64(status.st_size);
    m_modifiedNs = modifiedNs;
    m_base64 = bytes.toBase64();
    return m_base64;
}
