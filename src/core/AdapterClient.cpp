#include "AdapterClient.h"

#include "AdapterCommandNumbers.h"
#include "AdapterStream.h"
#include "CoreLogging.h"
#include "StreamDebounce.h"
#include "TrackTime.h"

#include <QDir>
#include <QFileInfo>

std::unique_ptr<AdapterClient> AdapterClient::create(PayloadHandler onPayload, const QString& adapterDirectory,
    const QString& perl)
{
    if (adapterDirectory.isEmpty())
        return nullptr;
    QString scriptPath = adapterDirectory + QStringLiteral("/mediaremote-adapter.pl");
    QString frameworkPath = adapterDirectory + QStringLiteral("/MediaRemoteAdapter.framework");
    if (!QFileInfo::exists(scriptPath) || !QFileInfo::exists(frameworkPath))
        return nullptr;
    return std::unique_ptr<AdapterClient>(
        new AdapterClient(perl, std::move(scriptPath), std::move(frameworkPath), std::move(onPayload)));
}

AdapterClient::AdapterClient(QString perl, QString scriptPath, QString frameworkPath, PayloadHandler onPayload)
    : m_perl(std::move(perl))
    , m_scriptPath(std::move(scriptPath))
    , m_frameworkPath(std::move(frameworkPath))
    , m_stream(new AdapterStream(m_perl, streamArguments(), std::move(onPayload)))
{
    m_thread.setObjectName(QStringLiteral("adapter"));
    m_stream->moveToThread(&m_thread);
    connect(&m_thread, &QThread::finished, m_stream, &QObject::deleteLater);
    connect(m_stream, &AdapterStream::started, this, &AdapterClient::streamStarted);
    connect(m_stream, &AdapterStream::ended, this, &AdapterClient::streamEnded);
    connect(m_stream, &AdapterStream::commandStarted, this, &AdapterClient::commandStarted);
    m_thread.start();
}

AdapterClient::~AdapterClient()
{
    // The stream ends its processes on its own thread, which then ends; this thread only
    // waits for that end.
    QMetaObject::invokeMethod(
        m_stream,
        [stream = m_stream] {
            stream->shutdown();
            QThread::currentThread()->quit();
        },
        Qt::QueuedConnection);
    m_thread.wait();
}

QStringList AdapterClient::streamArguments() const
{
    return {m_scriptPath, m_frameworkPath, QStringLiteral("stream"), QStringLiteral("--no-diff"),
        QStringLiteral("--debounce=%1").arg(StreamDebounce::defaultMs)};
}

QStringList AdapterClient::commandArguments(PlayerCommand command) const
{
    return {m_scriptPath, m_frameworkPath, QStringLiteral("send"), AdapterCommandNumbers::argument(command)};
}

QString AdapterClient::positionArgument(double position)
{
    // Milliseconds are as fine as a player keeps positions that a person chose.
    return QString::number(TrackTime::clamped(position), 'f', 3);
}

QStringList AdapterClient::seekArguments(double position, const std::optional<QString>& trackId) const
{
    QStringList arguments{m_scriptPath, m_frameworkPath, QStringLiteral("seek"), positionArgument(position)};
    if (trackId)
        arguments << *trackId;
    return arguments;
}

void AdapterClient::startStream()
{
    QMetaObject::invokeMethod(m_stream, &AdapterStream::start, Qt::QueuedConnection);
}

void AdapterClient::stop()
{
    QMetaObject::invokeMethod(m_stream, &AdapterStream::stop, Qt::QueuedConnection);
}

void AdapterClient::restartStream()
{
    qCDebug(vellumCore, "adapter: the stream starts again");
    stop();
    startStream();
}

void AdapterClient::send(PlayerCommand command)
{
    runCommand(command, commandArguments(command));
}

void AdapterClient::seek(double position, const std::optional<QString>& trackId)
{
    runCommand(std::nullopt, seekArguments(position, trackId));
}

void AdapterClient::runCommand(std::optional<PlayerCommand> kind, const QStringList& arguments)
{
    QMetaObject::invokeMethod(
        m_stream, [stream = m_stream, kind, arguments] { stream->runCommand(kind, arguments); }, Qt::QueuedConnection);
}
