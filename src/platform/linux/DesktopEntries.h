#pragma once

#include <QString>

class QUrl;

#include <optional>

// Installed applications by their desktop-entry id (the id "tidal-hifi" is the entry
// tidal-hifi.desktop in the XDG data directories, or among Flatpak's exported entries),
// through GIO in a module loaded at the first call (desktopentries/). Without a usable
// module, one warning says so and every call answers none or false. Main thread.
namespace DesktopEntries {

// The entry's file, when the application is installed (and not hidden).
std::optional<QString> location(const QString& id);
// The entry's StartupWMClass, when it has one.
std::optional<QString> startupWindowClass(const QString& id);
// Launches the application of the entry file at `location` as the desktop would, which
// brings a running single-instance application forward. Returns at once; false when the
// file is no application entry or the launch failed to start.
bool launch(const QString& location);
// Opens an http or https address with the desktop's default handler for its scheme.
// Returns at once; false for another scheme or when no handler could be started.
bool openWithDefaultHandler(const QUrl& url);

}  // namespace DesktopEntries
