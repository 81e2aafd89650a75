#pragma once

#include "ScopedEnvironment.h"

#include <QByteArray>
#include <QImage>
#include <QJsonDocument>
#include <QPoint>
#include <QProcess>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <optional>

// A Wayland session of the test's own: sway on its headless backend (as nobody, since sway
// refuses to run as root) with XWayland and a bar whose tray (swaybar's or Waybar's) is the
// session's StatusNotifierWatcher and host; and a session bus that sway's user and this one
// share.
// While it lives, this process's DBUS_SESSION_BUS_ADDRESS, WAYLAND_DISPLAY, DISPLAY
// (XWayland's), SWAYSOCK and XDG_SESSION_TYPE name it, so children started afterwards (and
// QDBusConnection::sessionBus(), when first used afterwards) live in it.
class SwaySession {
public:
    enum class Bar { top, bottom };
    // sway's own bar, or Waybar (the bar most wlroots users run) with a tray and nothing else.
    enum class BarProgram { swaybar, waybar };
    static constexpr QSize outputSize{1280, 800};
    static constexpr int waybarHeight = 30;

    explicit SwaySession(Bar bar, BarProgram program = BarProgram::swaybar);
    ~SwaySession();
    SwaySession(const SwaySession&) = delete;
    SwaySession& operator=(const SwaySession&) = delete;

    // Starts it all and waits until the bar's tray listens for items and XWayland lets
    // this user in. False with a reason in failure() otherwise.
    bool start();
    QString failure() const { return m_failure; }

    // What sway answers to `swaymsg <arguments>`.
    QJsonDocument message(const QStringList& arguments);
    // The part of the output that the bar leaves to windows.
    std::optional<QRect> workArea();
    // The focused window's app id (Wayland) or class (X11); empty when none is focused.
    QString focusedApplication();
    // Where sway shows the window of that app id or class, if it shows one.
    std::optional<QRect> windowOf(const QString& application);
    // Starts foot, a native Wayland terminal, through sway, and waits until it has the focus.
    bool startFoot();

    // What the output shows, through grim.
    QImage screenshot();
    // The status item's icon in the bar's tray (the one item there), once the bar draws it:
    // where the bar's pixels differ from its background.
    std::optional<QRect> trayIcon();

    // Moves the session's own pointer to `point` and clicks there with the button, as a
    // hand does.
    bool click(QPoint point, Qt::MouseButton button = Qt::LeftButton);
    // Moves the pointer to `point` (global), pressing nothing.
    bool movePointer(QPoint point) { return pointerDoes("move", point); }
    // Turns its wheel a notch at `point`, towards the user (down) or away.
    bool turnWheel(QPoint point, bool down);

private:
    bool startBus();
    bool startCompositor();
    QString swaybarSettings() const;  // for sway's configuration: swaybar's, when it is the bar
    QString barCommand();             // what starts the bar, its files written
    bool waitForXWayland();
    bool pointerDoes(const char* action, QPoint point);

    Bar m_bar;
    BarProgram m_program;
    QTemporaryDir m_directory;  // configuration, bus socket and sway's runtime directory
    QString m_runtime;          // sway's XDG_RUNTIME_DIR, nobody's
    QProcess m_bus;
    QProcess m_sway;
    QProcess m_pointer;
    QString m_failure;
    ScopedEnvironment m_environment;  // put back when the session goes
};
