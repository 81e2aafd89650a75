#pragma once

#include <QString>

#include <optional>

// Installed applications by their desktop-entry id ("com.tidal.desktop" is the entry
// com.tidal.desktop.desktop in the XDG data directories), through GIO. Main thread.
namespace DesktopEntries {

// The entry's file, when the application is installed (and not hidden).
std::optional<QString> location(const QString& id);
// The entry's StartupWMClass, when it has one.
std::optional<QString> startupWindowClass(const QString& id);
// Launches the application of the entry file at `location` as the desktop would, which
// brings a running single-instance application forward. Returns at once; false when the
// file is no application entry or the launch failed to start.
bool launch(const QString& location);

}  // namespace DesktopEntries
