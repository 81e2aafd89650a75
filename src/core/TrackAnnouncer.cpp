/*
 * Decides when a track gets a desktop notification, from the store's reports, the enabled switch
 * and the panel's state. A report either marks its track as seen or starts the quiet timer, whose
 * timeout calls announce(). The key of the last track seen or announced keeps the same track from
 * being announced twice in a row. After an announcement, artworkChanged() may show the
 * notification again with a cover.
 */
#include "TrackAnnouncer.h"

#include "CoreLogging.h"
#include "NowPlayingStore.h"

#include <QStringList>

TrackAnnouncer::TrackAnnouncer(TrackNotifications& notifications, std::chrono::milliseconds quiet,
    std::chrono::milliseconds startUp, QObject* parent)
    : QObject(parent)
    , m_notifications(notifications)
    , m_startUp(startUp)
{
    m_quiet.setSingleShot(true);
    m_quiet.setInterval(quiet);
    connect(&m_quiet, &QTimer::timeout, this, &TrackAnnouncer::announce);
}

void TrackAnnouncer::follow(const NowPlayingStore& store)
{
    // The track goes in before its artwork, because artworkChanged() judges a cover against m_now.
    nowChanged(store.now());
    artworkChanged(store.artwork());
    connect(&store, &NowPlayingStore::nowChanged, this, &TrackAnnouncer::nowChanged);
    connect(&store, &NowPlayingStore::artworkChanged, this, &TrackAnnouncer::artworkChanged);
}

void TrackAnnouncer::setEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    if (enabled)
        markSeen();
    else
        m_quiet.stop();
    // Turning the switch either way also gives up the cover update of an earlier announcement.
    m_coverAwaitedKey.reset();
}

void TrackAnnouncer::setPanelOpen(bool open)
{
    m_panelOpen = open;
    // Closing marks nothing: tracks that came while the panel was open were already marked by
    // nowChanged().
    if (open)
        markSeen();
}

void TrackAnnouncer::nowChanged(const NowPlaying& now)
{
    const bool newTrack = now.trackKey() != m_now.trackKey();
    m_now = now;
    // m_seenKey survives this, so a track that disappears and comes back is not announced again.
    if (!isCurrentTrack()) {
        m_quiet.stop();
        return;
    }
    // Set even when the start-up time is over, so that only the first track found can be passed
    // over this way.
    if (!m_foundFirst) {
        m_foundFirst = true;
        if (!m_startUp.hasExpired()) {
            markSeen();
            return;
        }
    }
    if (!m_enabled || m_panelOpen) {
        markSeen();
        return;
    }
    // considerCurrent() leaves a running timer alone. Without this stop, a skip 900 ms into a
    // quiet time of 1000 ms would have the new track announced after only 100 ms.
    if (newTrack)
        m_quiet.stop();  // the quiet time starts again
    considerCurrent();
}

void TrackAnnouncer::artworkChanged(const std::optional<QImage>& artwork)
{
    m_cover = artwork.value_or(QImage());
    if (m_cover.isNull() || !isCurrentTrack() || m_coverAwaitedKey != m_now.trackKey())
        return;
    // Cleared before the deadline is checked, so a cover that comes too late uses up the one
    // update as well.
    m_coverAwaitedKey.reset();
    if (m_coverDeadline.hasExpired())
        return;
    qCDebug(vellumCore, "notifications: the cover came; the track's notification shows it");
    m_notifications.show(notificationOf(m_now, m_cover));
}

void TrackAnnouncer::markSeen()
{
    m_quiet.stop();
    if (isCurrentTrack())
        m_seenKey = m_now.trackKey();
}

void TrackAnnouncer::considerCurrent()
{
    if (m_now.trackKey() == m_seenKey || !m_now.isPlaying()) {
        m_quiet.stop();
        return;
    }
    // Further reports about the same track do not restart the wait, or frequent ones could put the
    // announcement off for good.
    if (!m_quiet.isActive())
        m_quiet.start();
}

void TrackAnnouncer::announce()
{
    if (!m_enabled || m_panelOpen || !isCurrentTrack() || !m_now.isPlaying() || m_now.trackKey() == m_seenKey)
        return;
    m_seenKey = m_now.trackKey();
    m_coverAwaitedKey = m_now.trackKey();
    m_coverDeadline.setRemainingTime(coverWait);
    qCDebug(vellumCore, "notifications: a new track (%s)", m_cover.isNull() ? "no cover yet" : "with its cover");
    m_notifications.show(notificationOf(m_now, m_cover));
}

TrackNotifications::Notification TrackAnnouncer::notificationOf(const NowPlaying& track, const QImage& cover)
{
    QStringList body;
    for (const std::optional<QString>& part : {track.artist, track.album}) {
        if (part && !part->isEmpty())
            body.push_back(*part);
    }
    return {.summary = track.title.value_or(QString()), .body = body.join(QStringLiteral(" — ")), .cover = cover};
}
