#include "NowPlayingStream.h"

#include "MprisNames.h"
#include "PlayerPayload.h"

#include <QDBusConnectionInterface>
#include <QDateTime>
#include <QJsonDocument>


namespace {

QByteArray dataLine(const QJsonObject& payload)
{
    const QJsonObject envelope{{QStringLiteral("type"), QStringLiteral("data")}, {QStringLiteral("payload"), payload}};
    return QJsonDocument(envelope).toJson(QJsonDocument::Compact);
}

// The payload less what moves with the clock: two payloads equal in this form describe the
// same state, sampled at different moments.
QByteArray timelessForm(QJsonObject payload)
{
    payload.remove(QStringLiteral("timestamp"));
    payload.remove(QStringLiteral("elapsedTime"));
    return QJsonDocument(payload).toJson(QJsonDocument::Compact);
}

}  // namespace

NowPlayingStream::NowPlayingStream(QDBusConnection bus, int debounceMs, StandardOutput* output, QObject* parent)
    : QObject(parent)
    , m_bus(std::move(bus))
    , m_output(output)
    , m_tracker(m_bus)
{
    m_debounce.setSingleShot(true);
    m_debounce.setInterval(debounceMs);
    connect(&m_debounce, &QTimer::timeout, this, &NowPlayingStream::flush);
    connect(&m_tracker, &PlayerTracker::changed, this, &NowPlayingStream::scheduleOutput);
    connect(&m_tracker, &PlayerTracker::changeAnnounced, this, &NowPlayingStream::scheduleOutput);
}

bool NowPlayingStream::start()
{
    if (!m_bus.registerObject(MprisNames::adapterPath, this, QDBusConnection::ExportScriptableSlots))
        return false;
    // The newest stream takes the name over, so commands follow the stream that Vellum reads.
    m_bus.interface()->registerService(MprisNames::adapterService, QDBusConnectionInterface::ReplaceExistingService,
                                       QDBusConnectionInterface::AllowReplacement);
    m_tracker.start();
    scheduleOutput();
    return true;
}

void NowPlayingStream::Send(int command)
{
    const auto known = playerCommand(QString::number(command));
    if (!known)
        return;
    MprisPlayer* target = m_tracker.player(m_lastPlayer);
    if (target == nullptr)
        target = m_tracker.current();
    if (target != nullptr)
        target->perform(*known);
}

void NowPlayingStream::scheduleOutput()
{
    if (m_flushWhenSettled) {
        if (!m_tracker.isSettling()) {
            m_flushWhenSettled = false;
            flush();
        }
        return;
    }
    if (!m_debounce.isActive())
        m_debounce.start();
}

void NowPlayingStream::flush()
{
    if (m_tracker.isSettling()) {
        m_flushWhenSettled = true;  // the read under way ends in a change, which flushes
        return;
    }
    const MprisPlayer* player = m_tracker.current();
    QJsonObject payload;
    if (player != nullptr) {
        const PlayerState& state = player->state();
        payload = playerPayload(state, QDateTime::currentMSecsSinceEpoch(), m_artwork.base64(artworkFilePath(state.metadata)));
    }
    const QString playerName = player != nullptr ? player->state().busName : QString();
    const quint64 seekCount = player != nullptr ? player->seekCount() : 0;
    const QByteArray timeless = timelessForm(payload);
    if (m_printedOnce && playerName == m_lastPlayer && timeless == m_lastLine && seekCount == m_lastSeekCount)
        return;
    m_printedOnce = true;
    m_lastPlayer = playerName;
    m_lastLine = timeless;
    m_lastSeekCount = seekCount;
    m_output->writeLine(dataLine(payload));
}
