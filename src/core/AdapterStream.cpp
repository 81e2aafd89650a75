#include "AdapterStream.h"

#include "CoreLogging.h"

#include <algorithm>
#include <csignal>
#include <sys/prctl.h>

namespace {

// Output is moved into the decoder in slices of at most this size, so a flood of bytes
// never needs more than one slice beyond the decoder's own line cap.
constexpr qint64 readSlice = qint64(1) << 20;

}  // namespace

AdapterStream::AdapterStream(QString perl, QStringList arguments, AdapterClient::PayloadHandler onPayload)
    : m_perl(std::move(perl))
    , m_arguments(std::move(arguments))
    , m_onPayload(std::move(onPayload))
{
    m_restartTimer.setParent(this);  // moves to the adapter thread with us
    m_restartTimer.setSingleShot(true);
    m_restartTimer.setTimerType(Qt::CoarseTimer);
    m_restartTimer.setInterval(AdapterClient::restartDelayMs);
    connect(&m_restartTimer, &QTimer::timeout, this, [this] {
        if (m_stopped)
            return;
        qCDebug(vellumCore, "adapter stream: starting again after %d ms", m_restartTimer.interval());
        launch();
    });
    m_commandDeadline.setParent(this);
    m_commandDeadline.setSingleShot(true);
    m_commandDeadline.setInterval(AdapterClient::commandTimeoutMs);
    connect(&m_commandDeadline, &QTimer::timeout, this, [this] {
        if (m_command)
            m_command->kill();  // its end follows as finished()
    });
}

void AdapterStream::start()
{
    m_stopped = false;
    if (m_streamProcess)
        return;  // one stream at a time
    m_restartTimer.stop();
    launch();
}

void AdapterStream::stop()
{
    m_stopped = true;
    m_restartTimer.stop();
    if (m_streamProcess) {
        m_streamProcess->terminate();
        m_streamProcess = nullptr;  // the object lingers until the process has ended
    }
}

void AdapterStream::shutdown()
{
    stop();
    m_commands.clear();
    // Destroying a running QProcess would kill it and block for up to 30 s; end each one here.
    for (QProcess* process : findChildren<QProcess*>(Qt::FindDirectChildrenOnly)) {
        if (process->state() == QProcess::NotRunning)
            continue;
        process->terminate();
        if (!process->waitForFinished(1000)) {
            process->kill();
            process->waitForFinished(1000);
        }
    }
}

void AdapterStream::launch()
{
    m_decoder.reset();
    auto* process = new QProcess(this);
    process->setProgram(m_perl);
    process->setArguments(m_arguments);
    process->setInputChannelMode(QProcess::ForwardedInputChannel);
    process->setStandardErrorFile(QProcess::nullDevice());  // nobody reads it; a pipe could fill and stall
    // Should Vellum die without ending the stream, the adapter gets SIGTERM rather than
    // lingering as an orphan. (Tied to this thread, which lives as long as the client.)
    process->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });

    connect(process, &QProcess::started, this, [this, process] {
        const auto id = static_cast<long long>(process->processId());
        qCDebug(vellumCore, "adapter stream: started, process %lld: %s %s", id, qUtf8Printable(m_perl),
            qUtf8Printable(m_arguments.join(u' ')));
        emit started(process->processId());
    });
    connect(process, &QProcess::readyReadStandardOutput, this, [this, process] { readOutput(process); });
    connect(process, &QProcess::finished, this, [this, process] { processEnded(process); });
    connect(process, &QProcess::errorOccurred, this, [this, process](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;  // a crash is also reported by finished(), which restarts
        qCWarning(vellumCore, "failed to launch adapter: %s", qUtf8Printable(process->errorString()));
        if (m_streamProcess == process)
            m_streamProcess = nullptr;
        process->deleteLater();
    });

    m_streamProcess = process;
    process->start();
}

void AdapterStream::readOutput(QProcess* process)
{
    if (process != m_streamProcess) {
        process->readAllStandardOutput();  // a stopped stream's last words
        return;
    }
    qint64 available;
    while ((available = process->bytesAvailable()) > 0) {
        const qint64 slice = std::min(available, readSlice);
        const std::span<char> room = m_decoder.reserve(std::size_t(slice));
        const qint64 got = process->read(room.data(), slice);
        m_decoder.commit(got > 0 ? std::size_t(got) : 0, m_onPayload);
        if (got <= 0)
            break;
    }
}

void AdapterStream::processEnded(QProcess* process)
{
    if (process == m_streamProcess) {
        readOutput(process);
        m_streamProcess = nullptr;
        if (process->exitStatus() == QProcess::CrashExit)
            qCDebug(vellumCore, "adapter stream: crashed");
        else
            qCDebug(vellumCore, "adapter stream: ended, exit status %d", process->exitCode());
        if (!m_stopped)
            m_restartTimer.start();
    }
    process->deleteLater();
    emit ended();
}

void AdapterStream::runCommand(AdapterCommandQueue::Kind kind, const QStringList& arguments)
{
    m_commands.add(kind, arguments);
    startNextCommand();
}

void AdapterStream::startNextCommand()
{
    const std::optional<QStringList> arguments = m_commands.startNext();
    if (!arguments)
        return;
    auto* process = new QProcess(this);
    process->setProgram(m_perl);
    process->setArguments(*arguments);
    process->setInputChannelMode(QProcess::ForwardedInputChannel);
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    connect(process, &QProcess::started, this,
        [this, arguments = *arguments] { emit commandStarted(arguments, true); });
    connect(process, &QProcess::finished, this, [this, process] { commandEnded(process); });
    connect(process, &QProcess::errorOccurred, this,
        [this, process, arguments = *arguments](QProcess::ProcessError error) {
            if (error != QProcess::FailedToStart)
                return;  // a crash is also reported by finished()
            emit commandStarted(arguments, false);
            commandEnded(process);
        });
    m_command = process;
    m_commandDeadline.start();
    process->start();
}

void AdapterStream::commandEnded(QProcess* process)
{
    m_commandDeadline.stop();
    m_command = nullptr;
    process->deleteLater();
    m_commands.ended();
    startNextCommand();
}
