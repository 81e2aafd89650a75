#pragma once

#include "PlayerCalls.h"
#include "PlayerState.h"

#include <QDBusConnection>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <optional>

// One MPRIS player on the bus: reads its properties when it appears and again whenever it
// says they changed, follows its seeks, and carries out commands on it. Reads are
// asynchronous and coalesced per interface: at most one is under way, and changes that
// arrive meanwhile lead to one more read, however many they are.
class MprisPlayer : public QObject {
    Q_OBJECT
public:
    MprisPlayer(QDBusConnection bus, const QString& busName, QObject* parent = nullptr);

    const PlayerState& state() const { return m_state; }
    // The first read has ended (whether or not the player answered).
    bool isReady() const { return m_rootRead.ended && m_playerRead.ended; }
    bool isReading() const { return m_rootRead.underWay || m_playerRead.underWay; }
    // Counts the player's seeks, which move the position without changing any property.
    quint64 seekCount() const { return m_seekCount; }

    void perform(PlayerCommand command);
    // Moves the player as asked, from its properties read anew (its track and position
    // now, not as last read).
    void seek(const SeekRequest& request);

signals:
    // The state changed, or a read ended.
    void changed();
    // A change was announced; a read is under way.
    void changeAnnounced();

private slots:
    void onPropertiesChanged(const QString& interface, const QVariantMap& changedProperties,
        const QStringList& invalidated);
    void onSeeked(qlonglong positionMicroseconds);

private:
    struct Reads {
        bool underWay = false;
        bool again = false;  // a change came during the read under way
        bool ended = false;  // a read has ended
    };

    // Reads the player's properties anew and makes the call `callFor` builds from them, if any.
    void callWithPropertiesNow(std::function<std::optional<QDBusMessage>(const QVariantMap&)> callFor);
    void read(const QString& interface);
    void readEnded(const QString& interface, const QVariantMap& properties);
    Reads& readsOf(const QString& interface);

    QDBusConnection m_bus;
    PlayerState m_state;
    Reads m_rootRead;
    Reads m_playerRead;
    quint64 m_seekCount = 0;
};
