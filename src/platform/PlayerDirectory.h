#pragma once

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QString>

#include <functional>

// The media players on the session bus as the user knows them, for choosing which of them
// are TIDAL. It declares no signal of its own, since the class that implements it is a
// QObject already (MprisApplications): a change is followed through `onChanged`. Main
// thread; reading never waits on the bus.
class PlayerDirectory {
public:
    struct Player {
        QString busName;
        // What the player calls itself (its MPRIS Identity); empty when it says nothing.
        QString name;
        // The desktop id it is taken for TIDAL by: its MPRIS DesktopEntry, or for one that
        // names none, its bus name's suffix.
        QString desktopId;

        friend bool operator==(const Player&, const Player&) = default;
    };

    virtual ~PlayerDirectory() = default;

    // The players that have answered, in the order they appeared on the bus.
    virtual QList<Player> players() const = 0;
    // Calls `changed` whenever players() may have changed, as long as `context` lives.
    virtual QMetaObject::Connection onChanged(QObject* context, std::function<void()> changed) = 0;
};
