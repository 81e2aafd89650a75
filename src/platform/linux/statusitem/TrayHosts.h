#pragma once

#include "WheelNotches.h"

#include <QByteArrayView>
#include <QHash>
#include <QString>
#include <QStringView>

#include <optional>

// What each tray host is known to send the item, read from the hosts' sources or measured
// in them, in one table keyed by the program that calls the item over the bus. A host not
// in the table is taken to follow KDE's, the protocol's first host.
namespace TrayHosts {

// What the point of a host's Activate call says.
enum class ActivationPoint {
    onScreen,        // the click's (or the icon's) point on the screen
    itemCorner,      // the item's top-left corner on the screen, wherever the click was
    relativeToIcon,  // a point inside the icon, relative to the icon (Waybar)
    meaningless,     // the same point whatever the click (MATE's panel)
};

struct Traits {
    // Whether a wheel notch towards the user (down) comes as a positive Scroll delta. KDE's
    // hosts send Qt's angle, positive away from the user; most GTK hosts send GDK's
    // direction, positive towards the user.
    bool positiveScrollIsDown = false;
    ActivationPoint activationPoint = ActivationPoint::onScreen;
    // Whether the host draws the item's icon by its theme name. Cinnamon's turns the name
    // into a file path that its applet then takes for an icon name (any path with
    // "symbolic" in it) and draws nothing; from the pixels alone it draws the icon.
    bool drawsIconByName = true;
    // What the host's Scroll delta is for one notch: Qt's angle from KDE's hosts, one or two
    // steps from the others (GNOME's AppIndicator extension rounds a touchpad's fraction of a
    // step down, so its least movement up is a whole step).
    int scrollNotch = WheelNotches::qtNotchAngle;
};

Traits traitsOf(QStringView program);

// The program's name from a process's command line as /proc/<pid>/cmdline holds it (NUL-
// separated arguments): the first argument's last path component. The kernel's short
// name (comm) cuts longer names, such as the Ayatana service's, at 15 bytes.
QString programName(QByteArrayView commandLine);
// The program behind a process id; empty when the process is gone or unreadable.
QString programOfProcess(uint processId);

// What is known of the callers met, by unique bus name, for a bounded number of them: a
// session has a handful of hosts, and a caller that floods the item with new names only
// refills it.
class KnownCallers {
public:
    static constexpr qsizetype mostKept = 64;

    // None for a caller not met, or forgotten since.
    std::optional<Traits> find(const QString& caller) const;
    void remember(const QString& caller, const Traits& traits);
    qsizetype size() const { return m_traits.size(); }

private:
    QHash<QString, Traits> m_traits;
};

// The whole notches away from the user (negative: towards) that a host's Scroll delta
// completes, its parts of a notch added up in `wheel` (made afresh for the host's notch when
// it was made for another). The user's setting turns them round after (the application's).
int notchesAwayFromUser(WheelNotches& wheel, int delta, const Traits& traits);

}  // namespace TrayHosts
