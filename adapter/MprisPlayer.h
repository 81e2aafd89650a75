#pragma once

#include "PlayerCommand.h"
#include "PlayerState.h"

#include <QDBusConnection>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

// One MPRIS player on the bus: reads its properties when it appears and again whenever it
// says they changed, follows its seeks, and carries out commands on it. Reads are
// asynchronous and coalesced: a change that arrives during a read leads to one more read.
class MprisPlayer : public QObject {
    Q_OBJECT
public:
    MprisPlayer(QDBusConnection bus, const QString& busName, QObject* parent = nullptr);

    const PlayerState& state() const { return m_state; }
    // The first read has ended (whether or not the player answered).
    bool isReady() const { return m_ready; }
    bool isReading() const { return m_pendingReads > 0; }
    // Counts the player's seeks, which move the position without changing any property.
    quint64 seekCount() const { return m_seekCount; }

    void perform(PlayerCommand command);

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
    void read(const QString& interface);
    void readEnded(const QString& interface, const QVariantMap& properties);

    QDBusConnection m_bus;
    PlayerState m_state;
    bool m_ready = false;
    int m_pendingReads = 0;
    bool m_playerReadAgain = false;
    bool m_playerReadPending = false;
    quint64 m_seekCount = 0;
};
