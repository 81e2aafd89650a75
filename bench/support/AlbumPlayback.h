#pragma once

#include <QByteArray>
#include <QString>

#include <chrono>
#include <memory>

class AppDelegate;
class LoopbackHttpServer;
class RepaintWatch;

// The whole application in this process, as a user runs it with the panel open, playing
// albums of CoverCatalogue one track each: the store, the delegate and the panel, a
// stand-in adapter that prints the TIDAL records it is fed, and a catalogue on loopback
// serving every album's 1600 px cover (a photograph-like JPEG of about 430 KB). For the
// benches and soaks that follow resident memory over many albums.
//
// Needs a QApplication on an X display (VirtualDisplay, platform xcb) and a session bus of
// its own (PrivateBus), made before it; installs the Linux desktop services for its life.
class AlbumPlayback {
public:
    // A catalogue of `albums` albums, 0 to albums - 1.
    explicit AlbumPlayback(int albums);
    ~AlbumPlayback();
    AlbumPlayback(const AlbumPlayback&) = delete;
    AlbumPlayback& operator=(const AlbumPlayback&) = delete;

    // Why the set-up failed; empty when it is ready.
    QString error() const { return m_error; }

    // Plays a track of album `album` and waits until its large cover is shown at the
    // panel's size and the panel has been repainted since.
    bool play(int album, std::chrono::milliseconds timeout = std::chrono::seconds(20));

    const QByteArray& cover() const { return m_cover; }
    AppDelegate& delegate() const { return *m_delegate; }
    // The width covers are shown at: the 1600 px cover decoded at the panel's size.
    int shownCoverWidth() const;

private:
    QString m_error;
    QByteArray m_cover;
    std::unique_ptr<LoopbackHttpServer> m_catalogue;
    struct Feed;
    std::unique_ptr<Feed> m_feed;
    std::unique_ptr<AppDelegate> m_delegate;
    std::unique_ptr<RepaintWatch> m_repaint;
};
