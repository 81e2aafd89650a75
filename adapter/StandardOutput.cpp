#include "StandardOutput.h"

#include <cerrno>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

StandardOutput::StandardOutput(QObject* parent)
    : QObject(parent)
{
    // A pipe's writing end polls as an error once its reader has closed it; event loops
    // report that to a read notifier, so this watch costs nothing until it happens.
    struct stat status {};
    if (::fstat(STDOUT_FILENO, &status) == 0 && S_ISFIFO(status.st_mode)) {
        m_readerWatch = std::make_unique<QSocketNotifier>(STDOUT_FILENO, QSocketNotifier::Read);
        connect(m_readerWatch.get(), &QSocketNotifier::activated, this, &StandardOutput::checkReader);
    }
}

StandardOutput::~StandardOutput() = default;

bool StandardOutput::writeLine(const QByteArray& line)
{
    if (m_closed)
        return false;
    QByteArray bytes = line;
    bytes.append('\n');
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t count = ::write(STDOUT_FILENO, bytes.constData() + written, std::size_t(bytes.size() - written));
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0) {
            m_closed = true;
            emit closed();
            return false;
        }
        written += count;
    }
    return true;
}

void StandardOutput::checkReader()
{
    pollfd descriptor{STDOUT_FILENO, 0, 0};
    if (::poll(&descriptor, 1, 0) == 1 && (descriptor.revents & (POLLERR | POLLHUP)) != 0) {
        m_readerWatch->setEnabled(false);
        m_closed = true;
        emit closed();
    }
}
