/*
 * Turns the tracker's signals into lines of JSON on the output, and bus calls into commands on a
 * player. A signal starts the debounce timer; when it fires, the line goes out at once or waits
 * for running reads, until a later signal finds them ended or the settle timer fires. Both ways
 * end in flush(), which compares what it would print with what it last told of the current player
 * and of TIDAL, and stays silent when neither differs. Those two records are also what
 * commandTarget() and the next flush() build on.
 */
#include "NowPlayingStream.h"

#include "AdapterCommandNumbers.h"
#include "BusLoss.h"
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
    // Without this, a track sampled at 10 s and again at 12 s would count as two states. A seek
    // changes only these fields too, which is why Told carries the seek count beside this form.
    payload.remove(QStringLiteral("timestamp"));
    payload.remove(QStringLiteral("elapsedTime"));
    return QJsonDocument(payload).toJson(QJsonDocument::Compact);
}

}  // namespace

// `tidal` and `output` are kept by reference and pointer, not copied or owned, so both must
// outlive the stream.
NowPlayingStream::NowPlayingStream(QDBusConnection bus, const TidalIdentities& tidal, int debounceMs,
    StandardOutput* output, QObject* parent)
    : QObject(parent)
    , m_bus(std::move(bus))
    , m_tidal(tidal)
    , m_output(output)
    , m_tracker(m_bus)
{
    m_debounce.setSingleShot(true);
    m_debounce.setInterval(debounceMs);
    connect(&m_debounce, &QTimer::timeout, this, &NowPlayingStream::flushWhenSettled);
    m_settleWait.setSingleShot(true);
    m_settleWait.setInterval(maximumSettleWaitMs);
    connect(&m_settleWait, &QTimer::timeout, this, &NowPlayingStream::flush);
    connect(&m_tracker, &PlayerTracker::changed, this, &NowPlayingStream::scheduleOutput);
    // An announcement already starts the debounce window, so the window and the read run side by
    // side instead of one after the other.
    connect(&m_tracker, &PlayerTracker::changeAnnounced, this, &NowPlayingStream::scheduleOutput);
}

bool NowPlayingStream::start()
{
    // The object goes up before the name is requested, so a caller that reaches this stream by
    // name finds something to call.
    if (!m_bus.registerObject(MprisNames::adapterPath, this, QDBusConnection::ExportScriptableSlots))
        return false;
    BusLoss::follow(m_bus, this, SLOT(onBusDisconnected()));
    m_bus.interface()->registerService(MprisNames::adapterService, QDBusConnectionInterface::QueueService,
        QDBusConnectionInterface::DontAllowReplacement);
    m_tracker.start();
    // Gives a first line even when no player ever appears.
    scheduleOutput();
    return true;
}

void NowPlayingStream::Send(int command)
{
    const std::optional<PlayerCommand> known = AdapterCommandNumbers::command(command);
    if (!known)
        return;
    if (MprisPlayer* target = commandTarget())
        target->perform(*known);
}

void NowPlayingStream::Seek(double position, const QString& trackId)
{
    // Checked as `seek` checks its arguments: NaN, infinities and negatives are refused.
    const std::optional<SeekRequest> request = seekRequest({QString::number(position, 'f', 6), trackId});
    // Six decimals keep the position to the microsecond: 12.5 is checked as "12.500000".
    if (!request)
        return;
    if (MprisPlayer* target = commandTarget())
        target->seek(*request);
}

// Null when no player is ready; both callers check for it.
MprisPlayer* NowPlayingStream::commandTarget() const
{
    // Vellum sends only what it means for TIDAL, and it may have read a TIDAL line that is
    // not the current player's: TIDAL's player takes the command whenever it is there.
    MprisPlayer* target = tidalPlayer();
    // The last line may have named no player, or one that has since left; the lookup then gives
    // null and the current player is tried.
    if (target == nullptr && m_lastCurrent)
        target = m_tracker.player(m_lastCurrent->busName);
    if (target == nullptr)
        target = m_tracker.current();
    return target;
}

void NowPlayingStream::onBusDisconnected()
{
    emit busLost();
}

void NowPlayingStream::scheduleOutput()
{
    // During the settle wait a signal never restarts a timer: it either finds the reads ended and
    // prints, or leaves the deadline as it is.
    if (m_settleWait.isActive()) {
        if (!isSettling())
            flush();
        return;
    }
    // A running window is not restarted, so a steady flow of changes cannot postpone the line
    // forever.
    if (!m_debounce.isActive())
        m_debounce.start();
}

bool NowPlayingStream::isSettling() const
{
    const MprisPlayer* tidal = tidalPlayer();
    return m_tracker.isSettling() || (tidal != nullptr && tidal->isReading());
}

void NowPlayingStream::flushWhenSettled()
{
    if (isSettling())
        m_settleWait.start();  // the read under way ends in a change, which flushes
    else
        flush();
}

void NowPlayingStream::flush()
{
    // When a signal got here before the timeout, a timer left running would flush a second time.
    m_settleWait.stop();
    const qint64 nowMs = QDateTime::currentMSecsSinceEpoch();
    const MprisPlayer* current = m_tracker.current();
    const MprisPlayer* tidal = tidalPlayer();
    // Comes before the current player's line is written, since that one has to be last.
    const bool toldTidal = tellTidal(current, tidal, nowMs);
    const Line line = lineFor(current, nowMs);
    // After a TIDAL line the current player's is repeated even if unchanged. Before the first line
    // m_lastCurrent is empty and equals nothing, so the first flush always prints.
    if (!toldTidal && line.told == m_lastCurrent)
        return;
    m_lastCurrent = line.told;
    // Remembered here too, so that TIDAL is not told again unchanged once another player becomes
    // current.
    if (current != nullptr && current == tidal)
        m_lastTidal = line.told;
    write(line.payload);
}

bool NowPlayingStream::tellTidal(const MprisPlayer* current, const MprisPlayer* tidal, qint64 nowMs)
{
    // With both null this must not return: TIDAL's departure may still have to be told below.
    if (tidal != nullptr && tidal == current)
        return false;  // the current player's line tells
    if (tidal == nullptr) {
        if (!m_lastTidal)
            return false;
        // Forgetting the last line makes the departure told once, and a returning TIDAL player
        // told afresh.
        m_lastTidal.reset();
        // TIDAL without a track.
        write(QJsonObject{{QStringLiteral("bundleIdentifier"), TidalIdentity::bundleIdentifier},
            {QStringLiteral("playing"), false}});
        return true;
    }
    const Line line = lineFor(tidal, nowMs);
    if (line.told == m_lastTidal)
        return false;
    m_lastTidal = line.told;
    write(line.payload);
    return true;
}

MprisPlayer* NowPlayingStream::tidalPlayer() const
{
    return m_tracker.currentAmong([this](const MprisPlayer& player) {
        return m_tidal.matchesPlayer(player.state().desktopEntry, player.state().busName);
    });
}

NowPlayingStream::Line NowPlayingStream::lineFor(const MprisPlayer* player, qint64 nowMs)
{
    // A fixed value for "no player", so that repeated flushes without one compare equal and print
    // a single empty payload.
    if (player == nullptr)
        return {QJsonObject(), {QString(), timelessForm({}), 0}};
    const PlayerState& state = player->state();
    const bool isTidal = m_tidal.matchesPlayer(state.desktopEntry, state.busName);
    ArtworkFile& artwork = isTidal ? m_tidalArtwork : m_otherArtwork;
    const QJsonObject payload = playerPayload(state, m_tidal, nowMs, artwork.base64(artworkFilePath(state.metadata)));
    return {payload, {state.busName, timelessForm(payload), player->seekCount()}};
}

void NowPlayingStream::write(const QJsonObject& payload)
{
    m_output->writeLine(dataLine(payload));
}
