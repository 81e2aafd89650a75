#pragma once

#include "TidalIdentity.h"

#include <QDBusConnection>
#include <QPointer>
#include <QString>
#include <QVariantMap>

#include <optional>

class DemoPlayer;

struct MprisIdentity {
    QString instance = QStringLiteral("vellumdemo");  // bus name org.mpris.MediaPlayer2.<instance>
    QString desktopEntry = TidalIdentity::bundleIdentifier;
    QString identity = QStringLiteral("Vellum Demo Player");
};

// Publishes `player` on `connection` as an MPRIS media player: the object
// /org/mpris/MediaPlayer2 with the org.mpris.MediaPlayer2 and org.mpris.MediaPlayer2.Player
// interfaces (properties readable and, where MPRIS allows, writable through
// org.freedesktop.DBus.Properties; PropertiesChanged and Seeked emitted), then the bus name.
// Returns false (with a message on standard error) when the object or the name cannot be
// registered. The adaptors are children of `player`; Raise emits raiseRequested().
class MprisService : public QObject {
    Q_OBJECT
public:
    MprisService(DemoPlayer* player, MprisIdentity identity, QObject* parent = nullptr);
    ~MprisService() override;  // withdraws the name and the object
    bool publish(QDBusConnection connection);
    QString busName() const;

signals:
    void raiseRequested();
    void quitRequested();

private:
    void sendPropertiesChanged(const QVariantMap& changed);
    void withdraw();

    DemoPlayer* m_player;
    MprisIdentity m_identity;
    QPointer<QObject> m_rootAdaptor;
    QPointer<QObject> m_playerAdaptor;
    std::optional<QDBusConnection> m_connection;  // set once published
};
