#pragma once

#include "DemoTrack.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <QVariantMap>

#include <optional>
#include <vector>

// The demo player's state: a playlist, the playback status and a position that advances
// in real time while playing. No audio. Its MPRIS face is MprisService; its window is
// DemoWindow. Main thread only.
class DemoPlayer : public QObject {
    Q_OBJECT
public:
    explicit DemoPlayer(std::vector<DemoTrack> tracks, QObject* parent = nullptr);

    const std::vector<DemoTrack>& tracks() const { return m_tracks; }
    int currentIndex() const { return m_index; }
    const DemoTrack& currentTrack() const;

    QString playbackStatus() const;  // "Playing", "Paused" or "Stopped"
    bool isPlaying() const;
    qint64 positionMicroseconds() const;
    bool shuffle() const { return m_shuffle; }
    QString loopStatus() const { return m_loopStatus; }  // "None", "Track" or "Playlist"
    double rate() const { return m_rate; }
    double volume() const { return m_volume; }
    bool canGoNext() const;      // next() would change the track
    bool canGoPrevious() const;  // previous() can reach a track before (else it restarts this one)

    // The MPRIS "Metadata" map of the current track ("mpris:trackid" as a QDBusObjectPath,
    // "mpris:length" as qint64, "xesam:artist" as a QStringList, ...).
    QVariantMap metadata() const;

    // Replaces the playlist (keeps playing state, starts at the first track, position 0).
    void setTracks(std::vector<DemoTrack> tracks);

public slots:
    void play();
    void pause();
    void playPause();
    void stop();
    void next();      // at the end: wraps with LoopStatus "Playlist", else stays on the last track
    void previous();  // more than 3 s into a track: back to its start, else the track before
    void seek(qint64 offsetMicroseconds);
    void setPosition(const QString& trackId, qint64 positionMicroseconds);
    void setShuffle(bool on);
    void setLoopStatus(const QString& status);  // other values are ignored
    void setRate(double rate);
    void setVolume(double volume);

signals:
    // Player-interface properties that changed, by their MPRIS names, with their new values
    // (what the PropertiesChanged signal carries).
    void propertiesChanged(const QVariantMap& changed);
    void seeked(qint64 positionMicroseconds);

private:
    enum class Status { playing, paused, stopped };

    // What the Player interface shows, to tell which properties a change touched.
    struct Observable {
        Status status;
        int index;
        int playlistVersion;
        bool shuffle;
        QString loopStatus;
        double rate;
        double volume;
        bool canGoNext;
        bool canGoPrevious;
        bool hasTracks;
    };
    Observable observable() const;
    void announceChanges(const Observable& before);

    std::optional<int> nextIndex() const;  // random among the others while shuffling
    std::optional<int> previousIndex() const;
    void moveTo(int index);
    void moveToAndAnnounce(int index);
    void setPositionMark(qint64 positionMicroseconds);
    void jumpTo(qint64 positionMicroseconds);
    void scheduleTrackEnd();
    // "Track" plays it again; otherwise the next one, or past the last without repeat (and
    // without shuffle) the player stops on the last track.
    void finishTrack();

    std::vector<DemoTrack> m_tracks;
    int m_index = 0;
    bool m_shuffle = false;
    QString m_loopStatus = QStringLiteral("None");
    double m_rate = 1.0;
    double m_volume = 1.0;
    Status m_status = Status::paused;
    int m_playlistVersion = 0;
    // The position is m_positionMark plus, while playing, the time since m_sinceMark.
    qint64 m_positionMark = 0;
    QElapsedTimer m_sinceMark;
    QTimer m_trackEnd;
};
