#pragma once

#include "NowPlaying.h"
#include "TrackNotifications.h"

#include <QDeadlineTimer>
#include <QImage>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <optional>

class NowPlayingStore;

// Announces each new TIDAL track in a desktop notification, for users who keep the panel
// closed: its title, artist and album, and its cover. Only changes the user did not see
// are announced:
// - a track once it has played for the quiet time, so that a burst of skips gives one
//   notification, for the track that stays; a track changed while paused is announced once
//   it plays;
// - not the track that was playing when Vellum started (the first found within startUpTime),
//   nor the one playing when announcements are turned on; a TIDAL started later has its
//   first track announced;
// - not while the panel is open, nor a track that started while it was (the panel showed it).
// The first cover that comes after the announcement, within coverWait (the large one
// arrives seconds later), updates the same notification, once. Off until turned on. Main
// thread.
class TrackAnnouncer : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds quietTime{1000};
    static constexpr std::chrono::milliseconds coverWait{15000};
    // Long enough for the adapter's first line about a TIDAL that was playing already.
    static constexpr std::chrono::milliseconds startUpTime{10000};

    // `notifications` outlives the announcer.
    explicit TrackAnnouncer(TrackNotifications& notifications, std::chrono::milliseconds quiet = quietTime,
        std::chrono::milliseconds startUp = startUpTime, QObject* parent = nullptr);

    // Follows `store` from now on, its current track taken as found.
    void follow(const NowPlayingStore& store);

    void setEnabled(bool enabled);
    void setPanelOpen(bool open);

    // What the store publishes.
    void nowChanged(const NowPlaying& now);
    void artworkChanged(const std::optional<QImage>& artwork);

    // The notification of a track, with its cover (none: a null image).
    static TrackNotifications::Notification notificationOf(const NowPlaying& track, const QImage& cover);

private:
    bool isCurrentTrack() const { return m_now.isTidal() && m_now.hasTrack(); }
    // Marks the current track as seen: it is not announced.
    void markSeen();
    // Waits the quiet time for the current track, when it is one to announce.
    void considerCurrent();
    void announce();

    TrackNotifications& m_notifications;
    QTimer m_quiet;
    bool m_enabled = false;
    bool m_panelOpen = false;
    bool m_foundFirst = false;  // the first track since start has come
    QDeadlineTimer m_startUp;   // until when a first track found was playing at start
    NowPlaying m_now = NowPlaying::idle;
    QImage m_cover;
    std::optional<QString> m_seenKey;  // the last track announced or seen
    // The announced track whose cover may still change, until the deadline.
    std::optional<QString> m_coverAwaitedKey;
    QDeadlineTimer m_coverDeadline;
};
