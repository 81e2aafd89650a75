#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringView>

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
};

Traits traitsOf(QStringView program);

// The program's name from a process's command line as /proc/<pid>/cmdline holds it (NUL-
// separated arguments): the first argument's last path component. The kernel's short
// name (comm) cuts longer names, such as the Ayatana service's, at 15 bytes.
QString programName(QByteArrayView commandLine);
// The program behind a process id; empty when the process is gone or unreadable.
QString programOfProcess(uint processId);

// Notches away from the user (negative: towards) in a host's Scroll delta: hosts send Qt's
// angle (120 a notch) or single steps; `reversed` is the user's setting for a host that
// turns the other way.
int notchesAwayFromUser(int delta, const Traits& traits, bool reversed);

}  // namespace TrayHosts
