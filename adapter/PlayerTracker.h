#pragma once

#include "LastPlayed.h"
#include "MprisPlayer.h"

#include <QDBusConnection>
#include <QObject>

#include <functional>
#include <map>
#include <memory>

// Follows every MPRIS player on the bus and decides which is current: the one the user last
// played, by LastPlayed's rule (the one that most recently started playing; while none
// plays, the one that played last; a player that has never played comes after every one
// that has, the most recently appeared first).
class PlayerTracker : public QObject {
    Q_OBJECT
public:
    explicit PlayerTracker(QDBusConnection bus, QObject* parent = nullptr);
    ~PlayerTracker() override;

    // Subscribes to players appearing and leaving, then lists the ones already there.
    void start();

    MprisPlayer* current() const;
    // The player that would be current if only those `among` takes were on the bus.
    MprisPlayer* currentAmong(const std::function<bool(const MprisPlayer&)>& among) const;
    MprisPlayer* player(const QString& busName) const;
    // Whether the current player may not be known yet: the list, the first read of a player
    // on it, or the current player's read is still under way. Players that appear later are
    // not waited for: until read they are no player at all, and their read tells.
    bool isSettling() const;

signals:
    // Something that may change the output: a player appeared, left or changed.
    void changed();
    // A change was announced and is being read.
    void changeAnnounced();

private slots:
    void onNameOwnerChanged(const QString& name, const QString& oldOwner, const QString& newOwner);

private:
    struct Entry {
        std::unique_ptr<MprisPlayer> player;
        bool listed = false;  // on the bus when the tracker started
    };

    Entry& add(const QString& busName);
    void remove(const QString& busName);
    void playerChanged(const QString& busName);

    QDBusConnection m_bus;
    std::map<QString, Entry> m_players;
    LastPlayed m_lastPlayed;
    bool m_listing = false;
};
