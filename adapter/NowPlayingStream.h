#pragma once

#include "ArtworkFile.h"
#include "PlayerTracker.h"
#include "StandardOutput.h"

#include <QDBusConnection>
#include <QObject>
#include <QTimer>

// The stream mode: prints {"type":"data","payload":{...}} for the current player whenever
// its state changes, at most once per debounce window, and takes playback commands on the
// bus for the player that the last line named.
class NowPlayingStream : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "app.vellum.NowPlayingAdapter")
public:
    NowPlayingStream(QDBusConnection bus, int debounceMs, StandardOutput* output, QObject* parent = nullptr);

    // Takes the command name (replacing an older stream) and starts following players.
    // False when the bus refuses the command object.
    bool start();

public slots:
    // Called over the bus by `send`. Unknown numbers do nothing.
    Q_SCRIPTABLE void Send(int command);

private:
    void scheduleOutput();
    void flush();

    QDBusConnection m_bus;
    StandardOutput* m_output;
    PlayerTracker m_tracker;
    QTimer m_debounce;
    bool m_flushWhenSettled = false;
    ArtworkFile m_artwork;
    QString m_lastPlayer;  // bus name of the player the last line described
    QByteArray m_lastLine;  // that line without its time, to leave out repeats
    quint64 m_lastSeekCount = 0;
    bool m_printedOnce = false;
};
