#pragma once

#include "TidalIdentity.h"

#include <QDBusConnection>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

// The media players on the session bus, by their MPRIS "DesktopEntry" and process, kept
// up to date from the bus's name-owner signal; TIDAL's are those the identity table
// recognises. Every question to the bus is asynchronous; the answers arrive in the cache,
// which is read without waiting. Main thread.
class MprisApplications : public QObject {
    Q_OBJECT
public:
    explicit MprisApplications(QDBusConnection sessionBus, TidalIdentities identities = TidalIdentities::forUser(),
        QObject* parent = nullptr);

    // The processes of the players whose desktop entry is `desktopEntry`, in the order
    // they appeared on the bus (those on the bus at start-up in the bus's order).
    QList<int> processesOf(const QString& desktopEntry) const;
    // The same for every player that is TIDAL.
    QList<int> tidalProcesses() const;
    // The bus name of the first player that is TIDAL, when one is on the bus.
    std::optional<QString> tidalPlayer() const;

    // Asks the player `busName` to bring itself forward (Raise) when it says it can
    // (CanRaise); when it cannot or does not answer, calls `cannotRaise` instead, unless
    // `context` is gone by then.
    void raise(const QString& busName, QObject* context, std::function<void()> cannotRaise);

    // Whether the start-up listing and every answer about a player have arrived.
    bool isSettled() const;

signals:
    void changed();

private slots:
    void onNameOwnerChanged(const QString& name, const QString& oldOwner, const QString& newOwner);

private:
    struct Player {
        QString busName;
        QString owner;
        std::optional<int> processIdentifier;
        std::optional<QString> desktopEntry;
        int pendingAnswers = 0;

        bool isTidal(const TidalIdentities& identities) const;
    };

    void listNames();
    void add(const QString& busName, const QString& owner);
    Player* find(const QString& busName, const QString& owner);
    void answered(const QString& busName, const QString& owner);

    QDBusConnection m_bus;
    TidalIdentities m_identities;
    std::vector<Player> m_players;
    bool m_listing = true;
};
