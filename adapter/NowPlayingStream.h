#pragma once

#include "ArtworkFile.h"
#include "PlayerTracker.h"
#include "StandardOutput.h"
#include "TidalIdentity.h"

#include <QDBusConnection>
#include <QJsonObject>
#include <QObject>
#include <QTimer>

#include <optional>

// The stream mode: prints {"type":"data","payload":{...}} for the current player whenever
// its state changes, at most once per debounce window, and takes playback commands on the
// bus: for TIDAL's player when one is there, else for the current player the last line named.
//
// TIDAL is followed whatever else plays: while another player is current, a change of
// TIDAL's player (the best-ranked of the players `tidal` takes for TIDAL) is printed as a
// line of its own, and when the last of them leaves the bus, a TIDAL line with no track
// ({"bundleIdentifier":<TIDAL's id>,"playing":false}). Either is followed by the current
// player's line, so that the last line always names the current player.
class NowPlayingStream : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "app.vellum.NowPlayingAdapter")
public:
    // How long past the debounce window a line may wait for the reads that decide it (the
    // current player's, TIDAL's): a player that floods changes or never answers holds no
    // line up for longer.
    static constexpr int maximumSettleWaitMs = 300;

    NowPlayingStream(QDBusConnection bus, const TidalIdentities& tidal, int debounceMs, StandardOutput* output,
                     QObject* parent = nullptr);

    // Asks for the command name and starts following players. The name is never given up
    // to another client: a stream that finds it taken waits in the bus's queue for it, so
    // commands follow the newest stream once the older ones have ended. False when the bus
    // refuses the command object.
    bool start();

signals:
    // The session bus went away: nothing more can be followed.
    void busLost();

public slots:
    // Called over the bus by `send`. Unknown numbers do nothing.
    Q_SCRIPTABLE void Send(int command);
    // Called over the bus by `seek`: `position` in seconds, `trackId` empty for whichever
    // track plays. A position that is negative or not a number does nothing.
    Q_SCRIPTABLE void Seek(double position, const QString& trackId);

private slots:
    void onBusDisconnected();

private:
    // A line as told, less what moves with the clock: two equal ones tell the same.
    struct Told {
        QString busName;     // the player it describes; empty for none
        QByteArray timeless;  // the payload without its time
        quint64 seekCount = 0;
        friend bool operator==(const Told&, const Told&) = default;
    };
    struct Line {
        QJsonObject payload;
        Told told;
    };

    void scheduleOutput();
    bool isSettling() const;
    // Prints once the reads that decide the line have ended, or the settle wait is over.
    void flushWhenSettled();
    void flush();
    // Prints TIDAL's line when it changed behind another current player, or TIDAL's last
    // player left; true when it did.
    bool tellTidal(const MprisPlayer* current, const MprisPlayer* tidal, qint64 nowMs);
    MprisPlayer* tidalPlayer() const;
    // The player commands go to: TIDAL's, else the one the last line named, else the current.
    MprisPlayer* commandTarget() const;
    Line lineFor(const MprisPlayer* player, qint64 nowMs);
    void write(const QJsonObject& payload);

    QDBusConnection m_bus;
    const TidalIdentities& m_tidal;
    StandardOutput* m_output;
    PlayerTracker m_tracker;
    QTimer m_debounce;
    QTimer m_settleWait;  // runs while a due line waits for reads
    // One cover cache each for TIDAL and for the other players, so that telling both in
    // turn reads no file again.
    ArtworkFile m_tidalArtwork;
    ArtworkFile m_otherArtwork;
    std::optional<Told> m_lastCurrent;  // the current player's last line; none before the first
    std::optional<Told> m_lastTidal;    // TIDAL's last line; none while Vellum knows of no TIDAL player
};
