#pragma once

#include "DesktopServices.h"

#include <QDBusConnection>

#include <memory>

class AccessibilityConsent;
class SettingsFile;

// The Linux desktop services, for the application to hand to what needs them: the
// workspace, the ways to reach TIDAL (its MPRIS player, then its menu over AT-SPI, asking
// `consent` to turn accessibility on), the start with the session, the track notifications
// and the players on the bus. The services only refer to the consent, a window the caller
// owns and deletes after them; without one, commands that need it are dropped unasked.
// TIDAL's identities are the user's in `settings`, followed as they change while both
// live; without, those the settings file holds at start. Call on the main thread, with a
// QApplication running; the services hold D-Bus watchers, so they go before the
// application does.
namespace LinuxDesktop {

DesktopServices services(QDBusConnection sessionBus = QDBusConnection::sessionBus(),
    std::weak_ptr<AccessibilityConsent> consent = {}, const SettingsFile* settings = nullptr);

}  // namespace LinuxDesktop
