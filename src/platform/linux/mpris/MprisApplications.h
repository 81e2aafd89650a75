#pragma once

#include "LastPlayed.h"
#include "PlayerDirectory.h"
#include "TidalIdentity.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <optional>
#include <vector>

// The media players on the session bus, by their MPRIS "DesktopEntry", "Identity", process and
// playback status, kept up to date from the bus's name-owner signal and the players' property
// changes; TIDAL's are those the identity table recognises, and among several TIDAL
// players the one the user last played is TIDAL's (LastPlayed). Every question to the bus
// is asynchronous; the answers arrive in the cache, which is read without waiting. Main
// thread.
class MprisApplications : public QObject, public PlayerDirectory {
    Q_OBJECT
public:
    explicit MprisApplications(QDBusConnection sessionBus, TidalIdentities identities = TidalIdentities::forUser(),
        QObject* parent = nullptr);

    // The processes of the players whose desktop entry is `desktopEntry`, in the order
    // they appeared on the bus (those on the bus at start-up in the bus's order).
    QList<int> processesOf(const QString& desktopEntry) const;
    // The same for every player that is TIDAL, but the process of TIDAL's player first.
    QList<int> tidalProcesses() const;
    // The bus name of TIDAL's player: of the players that are TIDAL, the one the user last
    // played; none while no TIDAL player is on the bus.
    std::optional<QString> tidalPlayer() const;

    // Asks the player `busName` to bring itself forward (Raise) when it says it can
    // (CanRaise); when it cannot or does not answer, calls `cannotRaise` instead, unless
    // `context` is gone by then.
    void raise(const QString& busName, QObject* context, std::function<void()> cannotRaise);

    // Takes the players `identities` recognises for TIDAL from now on.
    void setIdentities(TidalIdentities identities);

    // Whether the start-up listing and every answer about a player have arrived.
    bool isSettled() const;

    QList<PlayerDirectory::Player> players() const override;
    QMetaObject::Connection onChanged(QObject* context, std::function<void()> changed) override;

signals:
    void changed();

private slots:
    void onNameOwnerChanged(const QString& name, const QString& oldOwner, const QString& newOwner);
    void onPropertiesChanged(const QString& interface, const QVariantMap& changedProperties,
        const QStringList& invalidated, const QDBusMessage& message);

private:
    struct Player {
        QString busName;
        QString owner;  // empty for a player listed at start-up
        // The connection that answers for it, which its signals come from: its owner, or for
        // a listed player, the sender of its first answer.
        QString uniqueName;
        std::optional<int> processIdentifier;
        std::optional<QString> desktopEntry;
        std::optional<QString> identity;
        int pendingAnswers = 0;

        bool isTidal(const TidalIdentities& identities) const;
    };

    void listNames();
    void add(const QString& busName, const QString& owner);
    // Reads one of the player's names (DesktopEntry, Identity) into `field`, when it is text.
    void readName(const QString& busName, const QString& owner, const QString& property,
        std::optional<QString> Player::*field);
    // Reads the player's PlaybackStatus; `first` counts the answer among those it is waited for.
    void readPlaybackStatus(const QString& busName, const QString& owner, bool first);
    void playbackIs(Player& player, const QVariant& status);
    Player* find(const QString& busName, const QString& owner);
    void answered(const QString& busName, const QString& owner);

    QDBusConnection m_bus;
    TidalIdentities m_identities;
    std::vector<Player> m_players;
    LastPlayed m_lastPlayed;
    bool m_listing = true;
};
