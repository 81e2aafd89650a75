#pragma once

#include "MprisProfile.h"

#include <QDBusConnection>
#include <QPointer>
#include <QString>
#include <QVariantMap>

#include <optional>

class DemoPlayer;
class MprisObject;

// Publishes `player` on `connection` as an MPRIS media player in the shape of the identity's
// profile: the object /org/mpris/MediaPlayer2 with the org.mpris.MediaPlayer2 and
// org.mpris.MediaPlayer2.Player interfaces (properties readable and, where MPRIS allows,
// writable through org.freedesktop.DBus.Properties; PropertiesChanged and Seeked emitted),
// then the bus name. Returns false (with a message on standard error) when the object or the
// name cannot be registered. Raise emits raiseRequested(), Quit quitRequested().
class MprisService : public QObject
{
    Q_OBJECT
public:
    MprisService(DemoPlayer* player, MprisIdentity identity, QObject* parent = nullptr);
    ~MprisService() override; // withdraws the name and the object
    bool publish(QDBusConnection connection);
    QString busName() const;

signals:
    void raiseRequested();
    void quitRequested();

private:
    void sendPropertiesChanged(const QVariantMap& changed);
    void sendSeeked(qint64 positionMicroseconds);
    void withdraw();

    DemoPlayer* m_player;
    MprisIdentity m_identity;
    MprisObject* m_object; // a child
    std::optional<QDBusConnection> m_connection; // set once published
};
