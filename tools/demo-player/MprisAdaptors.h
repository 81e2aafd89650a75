/*
 * Declares the two D-Bus adaptors that put MPRIS on a DemoPlayer. QtDBus builds each interface
 * from the class info, the Q_PROPERTY lines and the public slots, so the names and types written
 * here are what clients see. Both adaptors are children of the player and read its state on
 * request instead of caching it. The root adaptor also needs the service, to which it passes
 * window and quit requests.
 */
#pragma once

#include "MprisService.h"

#include <QDBusAbstractAdaptor>
#include <QDBusObjectPath>
#include <QPointer>
#include <QStringList>
#include <QVariantMap>

class DemoPlayer;

// org.mpris.MediaPlayer2 on the demo player's object. Raise and Quit are handed to the
// service as its raiseRequested() and quitRequested() signals.
class MprisRootAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
    Q_PROPERTY(QString Identity READ identity CONSTANT)
    Q_PROPERTY(QString DesktopEntry READ desktopEntry CONSTANT)
    Q_PROPERTY(bool CanQuit READ canQuit CONSTANT)
    Q_PROPERTY(bool CanRaise READ canRaise CONSTANT)
    Q_PROPERTY(bool HasTrackList READ hasTrackList CONSTANT)
    Q_PROPERTY(QStringList SupportedUriSchemes READ supportedUriSchemes CONSTANT)
    Q_PROPERTY(QStringList SupportedMimeTypes READ supportedMimeTypes CONSTANT)
public:
    MprisRootAdaptor(DemoPlayer* player, MprisService* service, const MprisIdentity& identity);

    QString identity() const { return m_identity; }
    QString desktopEntry() const { return m_desktopEntry; }
    bool canQuit() const { return true; }
    bool canRaise() const { return true; }
    // There is no track list interface here, so clients are told not to look for one.
    bool hasTrackList() const { return false; }
    QStringList supportedUriSchemes() const { return {}; }
    QStringList supportedMimeTypes() const { return {}; }

public slots:
    // The capital letter is part of the interface: QtDBus exports a slot under its C++ name, so
    // renaming one breaks clients.
    void Raise();
    void Quit();

private:
    // The adaptor belongs to the player, not to the service, so the service may be destroyed
    // first. The pointer then turns null and Raise and Quit do nothing.
    QPointer<MprisService> m_service;
    QString m_identity;
    QString m_desktopEntry;
};

// org.mpris.MediaPlayer2.Player: the player's state and commands, one to one.
class MprisPlayerAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
    Q_PROPERTY(QString PlaybackStatus READ playbackStatus)
    Q_PROPERTY(QString LoopStatus READ loopStatus WRITE setLoopStatus)
    Q_PROPERTY(double Rate READ rate WRITE setRate)
    Q_PROPERTY(bool Shuffle READ shuffle WRITE setShuffle)
    Q_PROPERTY(QVariantMap Metadata READ metadata)
    Q_PROPERTY(double Volume READ volume WRITE setVolume)
    Q_PROPERTY(qlonglong Position READ position)
    Q_PROPERTY(double MinimumRate READ minimumRate CONSTANT)
    Q_PROPERTY(double MaximumRate READ maximumRate CONSTANT)
    Q_PROPERTY(bool CanGoNext READ canGoNext)
    Q_PROPERTY(bool CanGoPrevious READ canGoPrevious)
    Q_PROPERTY(bool CanPlay READ hasTracks)
    Q_PROPERTY(bool CanPause READ hasTracks)
    Q_PROPERTY(bool CanSeek READ hasTracks)
    Q_PROPERTY(bool CanControl READ canControl CONSTANT)
public:
    explicit MprisPlayerAdaptor(DemoPlayer* player);

    QString playbackStatus() const;
    QString loopStatus() const;
    void setLoopStatus(const QString& status);
    double rate() const;
    void setRate(double rate);
    bool shuffle() const;
    void setShuffle(bool on);
    QVariantMap metadata() const;
    double volume() const;
    void setVolume(double volume);
    qlonglong position() const;
    // Minimum and maximum are equal, so a client that keeps to the range can only ask for normal
    // speed, although Rate is writable.
    double minimumRate() const { return 1.0; }
    double maximumRate() const { return 1.0; }
    bool canGoNext() const;
    bool canGoPrevious() const;
    // One getter serves CanPlay, CanPause and CanSeek, which all depend only on the playlist not
    // being empty.
    bool hasTracks() const;
    bool canControl() const { return true; }

public slots:
    void Next();
    void Previous();
    void Pause();
    void PlayPause();
    void Stop();
    void Play();
    void Seek(qlonglong Offset);
    // QDBusObjectPath makes the first argument an object path ("o") on the bus; a QString would
    // change the method's signature to a string.
    void SetPosition(const QDBusObjectPath& TrackId, qlonglong Position);
    void OpenUri(const QString& Uri);

signals:
    // Emitted through the connection made in the constructor; QtDBus relays adaptor signals to the
    // bus.
    void Seeked(qlonglong Position);

private:
    // A plain pointer is enough because the player is the adaptor's parent and deletes it.
    DemoPlayer* m_player;
};
