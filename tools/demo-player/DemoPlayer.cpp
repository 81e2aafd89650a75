/*
 * Plays a list of tracks by the clock alone and reports its state in the terms of MPRIS. The
 * position is not counted up but worked out from a mark and the time since; each change of status,
 * track or position sets a new mark, which also rearms the one-shot timer that ends the track.
 * Methods that change properties take a snapshot first, make the change and hand the snapshot to
 * announceChanges, which sends only what differs in one signal. Jumps within a track are reported
 * through seeked instead.
 */
#include "DemoPlayer.h"

#include <QDBusObjectPath>
#include <QRandomGenerator>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace {

// The loop values MPRIS defines. They go out on the bus as they are, and setLoopStatus accepts no
// others.
const QString loopNone = QStringLiteral("None");
const QString loopTrack = QStringLiteral("Track");
const QString loopPlaylist = QStringLiteral("Playlist");

// Within this much of a track's start, Previous goes to the track before instead of back
// to the start.
constexpr qint64 restartThresholdMicroseconds = 3'000'000;

}  // namespace

// Starts paused on the first track, or stopped without any. The status is worked out from
// m_tracks, since the parameter has been moved from by then, so m_tracks has to be declared before
// m_status.
DemoPlayer::DemoPlayer(std::vector<DemoTrack> tracks, QObject* parent)
    : QObject(parent)
    , m_tracks(std::move(tracks))
    , m_status(m_tracks.empty() ? Status::stopped : Status::paused)
{
    // One shot for the remaining time of the track, rearmed on every change; short demo
    // tracks in tests need it to the millisecond.
    m_trackEnd.setSingleShot(true);
    m_trackEnd.setTimerType(Qt::PreciseTimer);
    connect(&m_trackEnd, &QTimer::timeout, this, &DemoPlayer::finishTrack);
    m_sinceMark.start();
}

// An empty list gives a blank track, so callers can read a length or an id without checking. The
// reference does not outlive the next setTracks.
const DemoTrack& DemoPlayer::currentTrack() const
{
    static const DemoTrack none;
    return m_tracks.empty() ? none : m_tracks[m_index];
}

QString DemoPlayer::playbackStatus() const
{
    switch (m_status) {
    case Status::playing:
        return QStringLiteral("Playing");
    case Status::paused:
        return QStringLiteral("Paused");
    case Status::stopped:
        return QStringLiteral("Stopped");
    }
    Q_UNREACHABLE();
    return {};
}

bool DemoPlayer::isPlaying() const
{
    return m_status == Status::playing;
}

qint64 DemoPlayer::positionMicroseconds() const
{
    // While playing, the time since the mark is added, scaled by the rate: a mark of 10,000,000
    // and 2.5 seconds at rate 1 give 12,500,000. The result is capped at the track's length,
    // because the end timer may fire a little late.
    qint64 position = m_positionMark;
    if (m_status == Status::playing)
        position += qint64(static_cast<double>(m_sinceMark.nsecsElapsed() / 1000) * m_rate);
    const qint64 length = currentTrack().lengthMicroseconds;
    return length > 0 ? std::min(position, length) : position;
}

bool DemoPlayer::canGoNext() const
{
    const int count = int(m_tracks.size());
    if (count == 0)
        return false;
    // With shuffle there is always another track to pick. Otherwise the last track has a next one
    // only when the playlist repeats; repeating a single track does not count.
    if (m_shuffle && count > 1)
        return true;
    return m_index + 1 < count || m_loopStatus == loopPlaylist;
}

bool DemoPlayer::canGoPrevious() const
{
    return previousIndex().has_value();
}

QVariantMap DemoPlayer::metadata() const
{
    // The ids are sent as D-Bus object paths, the type MPRIS asks for, and this path is the one it
    // reserves for no track.
    if (m_tracks.empty())
        return {{QStringLiteral("mpris:trackid"),
            QVariant::fromValue(QDBusObjectPath(QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack")))}};
    const DemoTrack& track = currentTrack();
    QVariantMap map{
        {QStringLiteral("mpris:trackid"), QVariant::fromValue(QDBusObjectPath(track.trackId))},
        {QStringLiteral("mpris:length"), QVariant::fromValue(track.lengthMicroseconds)},
        {QStringLiteral("xesam:title"), track.title},
        {QStringLiteral("xesam:artist"), track.artists},
        {QStringLiteral("xesam:album"), track.album},
    };
    if (!track.artUrl.isEmpty())
        map.insert(QStringLiteral("mpris:artUrl"), track.artUrl);
    return map;
}

void DemoPlayer::setTracks(std::vector<DemoTrack> tracks)
{
    const Observable before = observable();
    m_tracks = std::move(tracks);
    m_index = 0;
    // The index may be 0 before and after, so the version is what tells announceChanges that the
    // metadata is new.
    ++m_playlistVersion;
    if (m_tracks.empty())
        m_status = Status::stopped;
    // Comes after the status, list and index are set, since it arms the timer from them. A playing
    // player goes straight on with the new list.
    setPositionMark(0);
    announceChanges(before);
}

void DemoPlayer::play()
{
    if (m_tracks.empty() || m_status == Status::playing)
        return;
    const Observable before = observable();
    // Read before the status changes. Paused at 10 seconds for a minute, a reading taken
    // afterwards would count the pause and give 70.
    const qint64 position = positionMicroseconds();
    m_status = Status::playing;
    setPositionMark(position);
    announceChanges(before);
}

void DemoPlayer::pause()
{
    if (m_status != Status::playing)
        return;  // pausing a stopped player leaves it stopped
    const Observable before = observable();
    // Also read first: once the status is paused, the time played since the mark would no longer
    // be added.
    const qint64 position = positionMicroseconds();
    m_status = Status::paused;
    setPositionMark(position);
    announceChanges(before);
}

void DemoPlayer::playPause()
{
    if (m_status == Status::playing)
        pause();
    else
        play();
}

void DemoPlayer::stop()
{
    if (m_status == Status::stopped)
        return;
    const Observable before = observable();
    m_status = Status::stopped;
    setPositionMark(0);
    announceChanges(before);
}

// Keeps the status, so a paused player is paused on the new track as well. Without a next track
// nothing happens.
void DemoPlayer::next()
{
    if (const std::optional<int> index = nextIndex())
        moveToAndAnnounce(*index);
}

void DemoPlayer::previous()
{
    if (m_tracks.empty())
        return;
    const std::optional<int> index = previousIndex();
    // At exactly three seconds it still goes back a track. The first track without a repeating
    // playlist has none before it and starts over.
    if (positionMicroseconds() > restartThresholdMicroseconds || !index)
        jumpTo(0);
    else
        moveToAndAnnounce(*index);
}

void DemoPlayer::seek(qint64 offsetMicroseconds)
{
    if (m_tracks.empty())
        return;
    const qint64 position = positionMicroseconds();
    const qint64 length = currentTrack().lengthMicroseconds;
    // Compared as distances so that huge offsets cannot overflow.
    if (length > 0 && offsetMicroseconds > length - position) {
        // Seeking past the end acts as Next: at 190 of 200 seconds, an offset of 15 exceeds the 10
        // left. On the last track without repeat the position stays as it is.
        next();
        return;
    }
    jumpTo(offsetMicroseconds < -position ? 0 : position + offsetMicroseconds);
}

void DemoPlayer::setPosition(const QString& trackId, qint64 positionMicroseconds)
{
    // The id guards against a request meant for a track that has since changed. Positions outside
    // the track are ignored, not clamped.
    if (m_tracks.empty() || trackId != currentTrack().trackId || positionMicroseconds < 0
        || positionMicroseconds > currentTrack().lengthMicroseconds)
        return;
    jumpTo(positionMicroseconds);
}

void DemoPlayer::setShuffle(bool on)
{
    if (on == m_shuffle)
        return;
    const Observable before = observable();
    m_shuffle = on;
    announceChanges(before);
}

void DemoPlayer::setLoopStatus(const QString& status)
{
    if (status == m_loopStatus || (status != loopNone && status != loopTrack && status != loopPlaylist))
        return;
    const Observable before = observable();
    m_loopStatus = status;
    announceChanges(before);
}

void DemoPlayer::setRate(double rate)
{
    // MinimumRate and MaximumRate are both 1, so the rate never changes; MPRIS asks that a
    // rate of 0 act as Pause.
    if (rate == 0.0)
        pause();
}

void DemoPlayer::setVolume(double volume)
{
    // NaN would pass the clamp below and equals nothing, itself included, so each call would be
    // announced as a change.
    if (std::isnan(volume))
        return;
    volume = std::max(volume, 0.0);  // MPRIS clamps negative volumes to 0; above 1 is allowed
    if (volume == m_volume)
        return;
    const Observable before = observable();
    m_volume = volume;
    announceChanges(before);
}

DemoPlayer::Observable DemoPlayer::observable() const
{
    // Filled by position, so the order has to match the members of Observable. The two canGo
    // values are included because shuffle, loop status, index and list all affect them.
    return {m_status, m_index, m_playlistVersion, m_shuffle, m_loopStatus, m_rate, m_volume, canGoNext(),
        canGoPrevious(), !m_tracks.empty()};
}

void DemoPlayer::announceChanges(const Observable& before)
{
    const Observable now = observable();
    QVariantMap changed;
    if (now.status != before.status)
        changed.insert(QStringLiteral("PlaybackStatus"), playbackStatus());
    // A new list counts even at the same index, and a new index even in the same list.
    if (now.index != before.index || now.playlistVersion != before.playlistVersion)
        changed.insert(QStringLiteral("Metadata"), metadata());
    if (now.shuffle != before.shuffle)
        changed.insert(QStringLiteral("Shuffle"), m_shuffle);
    if (now.loopStatus != before.loopStatus)
        changed.insert(QStringLiteral("LoopStatus"), m_loopStatus);
    if (now.rate != before.rate)
        changed.insert(QStringLiteral("Rate"), m_rate);
    if (now.volume != before.volume)
        changed.insert(QStringLiteral("Volume"), m_volume);
    if (now.canGoNext != before.canGoNext)
        changed.insert(QStringLiteral("CanGoNext"), now.canGoNext);
    if (now.canGoPrevious != before.canGoPrevious)
        changed.insert(QStringLiteral("CanGoPrevious"), now.canGoPrevious);
    if (now.hasTracks != before.hasTracks) {
        changed.insert(QStringLiteral("CanPlay"), now.hasTracks);
        changed.insert(QStringLiteral("CanPause"), now.hasTracks);
        changed.insert(QStringLiteral("CanSeek"), now.hasTracks);
    }
    // Nothing is sent when the state came out the same, such as after a move to the track already
    // current.
    if (!changed.isEmpty())
        emit propertiesChanged(changed);
}

std::optional<int> DemoPlayer::nextIndex() const
{
    if (!canGoNext())
        return std::nullopt;
    const int count = int(m_tracks.size());
    if (m_shuffle && count > 1) {
        // Draws from one track fewer and shifts the picks from the current one upwards. With 4
        // tracks at index 1, the picks 0, 1 and 2 become 0, 2 and 3. Each call draws anew, so
        // callers ask once and use that result.
        const int pick = QRandomGenerator::global()->bounded(count - 1);
        return pick >= m_index ? pick + 1 : pick;  // any track but the current one
    }
    // Wraps to 0 only when the playlist repeats, as canGoNext has ruled out the last track
    // otherwise.
    return (m_index + 1) % count;
}

// Follows the order of the list even with shuffle on, as no history of played tracks is kept.
std::optional<int> DemoPlayer::previousIndex() const
{
    if (m_tracks.empty())
        return std::nullopt;
    if (m_index > 0)
        return m_index - 1;
    if (m_loopStatus == loopPlaylist)
        return int(m_tracks.size()) - 1;
    return std::nullopt;
}

// Leaves announcing to the caller, which has to take its snapshot before calling.
void DemoPlayer::moveTo(int index)
{
    const bool sameTrack = index == m_index;
    m_index = index;
    setPositionMark(0);
    // A new track starts at 0 by definition; only a restart of the same one is a jump.
    if (sameTrack)
        emit seeked(0);
}

void DemoPlayer::moveToAndAnnounce(int index)
{
    const Observable before = observable();
    moveTo(index);
    announceChanges(before);
}

// The one place that moves the mark. Mark and clock have to change together, or time already
// counted would be added twice. The status and track must be final by now, as the timer is set
// from them.
void DemoPlayer::setPositionMark(qint64 positionMicroseconds)
{
    m_positionMark = positionMicroseconds;
    m_sinceMark.start();
    scheduleTrackEnd();
}

void DemoPlayer::jumpTo(qint64 positionMicroseconds)
{
    setPositionMark(positionMicroseconds);
    emit seeked(positionMicroseconds);
}

void DemoPlayer::scheduleTrackEnd()
{
    const qint64 length = currentTrack().lengthMicroseconds;
    // A track without a length plays on until told otherwise.
    if (m_status != Status::playing || length <= 0) {
        m_trackEnd.stop();
        return;
    }
    // Works from the position just marked, so the timer covers only what is left of the track.
    const qint64 remaining = std::max<qint64>(0, length - positionMicroseconds());
    // Rounded up so that the timer does not fire before the end: 1,500 microseconds left at rate 1
    // become 2 milliseconds.
    const auto milliseconds = qint64(std::ceil(static_cast<double>(remaining) / 1000.0 / m_rate));
    m_trackEnd.start(std::chrono::milliseconds(milliseconds));
}

void DemoPlayer::finishTrack()
{
    // Repeating a track applies only here, when it ends by itself; next() moves on regardless.
    if (m_loopStatus == loopTrack) {
        jumpTo(0);
        return;
    }
    const Observable before = observable();
    if (const std::optional<int> index = nextIndex()) {
        moveTo(*index);
    } else {
        // The end of the playlist without repeat: stopped on the last track.
        m_status = Status::stopped;
        // The status is already stopped at this point, so this resets the position and leaves the
        // timer off.
        setPositionMark(0);
    }
    announceChanges(before);
}
