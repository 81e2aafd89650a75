#include "FollowFloor.h"

#include "EventLoopWait.h"
#include "MonotonicClock.h"
#include "PipeWrite.h"

#include <fcntl.h>
#include <unistd.h>

#include <string>

namespace {

// A line like the adapter's for a new track: the title, then a cover's worth of base64 up to
// `bytes`, line feed included.
std::string adapterShapedLine(const QString& title, std::size_t bytes)
{
    std::string escaped;
    for (char c : title.toStdString()) {
        if (c == '"' || c == '\\')
            escaped += '\\';
        escaped += c;
    }
    std::string line = R"({"type":"data","payload":{"title":")" + escaped + R"(","artist":"Floor","artworkData":")";
    const std::string end = "\"}}\n";
    line.append(bytes > line.size() + end.size() ? bytes - line.size() - end.size() : 0, 'A');
    return line + end;
}

}  // namespace

FollowFloor::FollowFloor(const QString& program)
    : m_program(program)
{
}

FollowFloor::~FollowFloor()
{
    if (m_input >= 0)
        close(m_input);  // the floor ends with its input
    if (m_process.state() != QProcess::NotRunning && !m_process.waitForFinished(2000))
        m_process.kill();
    m_process.waitForFinished(2000);
}

bool FollowFloor::start(std::chrono::milliseconds timeout)
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return false;
    m_input = fds[1];
    // The pipe's read end becomes the floor's standard input, set after QProcess's own.
    m_process.setChildProcessModifier([readEnd = fds[0]] { dup2(readEnd, STDIN_FILENO); });
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The floor is what any Qt program pays, with Qt's own choices: the bench itself paints
    // as vellum does, which may differ (X11PaintUpload).
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("QT_XCB_NO_MITSHM"));
    m_process.setProcessEnvironment(environment);
    QObject::connect(&m_process, &QProcess::readyReadStandardOutput, &m_process, [this] { readRepaints(); });
    m_process.start(m_program, {});
    const bool started = m_process.waitForStarted(5000);
    close(fds[0]);
    return started && runUntil([this] { return !m_repaints.empty(); }, timeout);
}

std::optional<double> FollowFloor::follow(const QString& title, std::size_t bytes, std::chrono::milliseconds timeout)
{
    const std::string line = adapterShapedLine(title, bytes);
    const std::size_t lastPiece = line.size() % linePieceBytes == 0 ? linePieceBytes : line.size() % linePieceBytes;
    if (!writeAll(m_input, line.data(), line.size() - lastPiece))
        return std::nullopt;
    const std::size_t answered = m_repaints.size();
    const std::int64_t stamped = monotonicNanoseconds();
    if (!writeAll(m_input, line.data() + line.size() - lastPiece, lastPiece)
        || !runUntil([&] { return m_repaints.size() > answered; }, timeout))
        return std::nullopt;
    return double(m_repaints[answered] - stamped) / 1e6;
}

void FollowFloor::readRepaints()
{
    m_unread += m_process.readAllStandardOutput();
    qsizetype end;
    while ((end = m_unread.indexOf('\n')) >= 0) {
        m_repaints.push_back(m_unread.left(end).toLongLong());
        m_unread.remove(0, end + 1);
    }
}
