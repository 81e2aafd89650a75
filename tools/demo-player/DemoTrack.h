#pragma once

#include <QString>
#include <QStringList>

// One entry of the demo player's playlist, as its MPRIS metadata shows it.
struct DemoTrack {
    QString trackId;  // a D-Bus object path, e.g. "/app/vellum/demo/track/1"
    QString title;
    QStringList artists;
    QString album;
    qint64 lengthMicroseconds = 0;
    QString artUrl;  // empty: no "mpris:artUrl" key
    // The track's number in TIDAL's catalogue (digits), which the tidal-hifi profile shows;
    // empty: the track's place in the playlist, from 1, stands in.
    QString catalogueId;
};
