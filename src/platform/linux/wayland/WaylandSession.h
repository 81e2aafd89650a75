#pragma once

#include <QByteArray>

// Vellum in a Wayland session. Wayland lets no client choose where its windows open, and a
// panel under a status item must: so where the session also runs XWayland, Vellum draws
// there, and its panel is an X11 window that the compositor shows where it asks.
namespace WaylandSession {

// What decides how Vellum draws: the session's variables.
struct Environment {
    QByteArray waylandDisplay;  // WAYLAND_DISPLAY
    QByteArray sessionType;     // XDG_SESSION_TYPE
    QByteArray x11Display;      // DISPLAY: XWayland's, in a Wayland session
    QByteArray qtPlatform;      // QT_QPA_PLATFORM: the user's own choice, kept

    static Environment ofProcess();
};

bool isWaylandSession(const Environment& environment);

// The Qt platform Vellum asks for in `environment`, or empty to leave Qt's choice.
QByteArray qtPlatformFor(const Environment& environment);

// Before the application object exists: asks Qt for XWayland where the session has it.
void chooseQtPlatform();

// Once the application draws: where it draws on Wayland itself, one line on standard error
// says that the compositor chooses where the panel opens.
void reportPanelPlacement();

}  // namespace WaylandSession
