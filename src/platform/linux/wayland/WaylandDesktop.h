#pragma once

#include <QPoint>
#include <QRect>

#include <memory>

class QScreen;
class QWindow;
class SwayIpc;

// Where panels go in a Wayland session, where Vellum draws on XWayland: the screen's part
// that the bars leave to windows, and putting a window at its place.
namespace WaylandDesktop {

// Qt's available geometry, unless sway, which tells it only over its own IPC, has said
// otherwise. Where nobody says, one line on standard error, once, tells that panels open
// at the click's point.
QRect workArea(const QScreen& screen);

// After `window` is shown at `origin`: sway centres new windows, so it is asked to move
// the window there. Other desktops' window managers (KWin, Mutter) honour the position the
// window asks for; one that moves it elsewhere is reported once on standard error.
void placeWindow(QWindow& window, QPoint origin);

// While it lives, the calls above follow sway, where Vellum runs in a sway session on
// XWayland. main() keeps one.
class Following {
public:
    Following();
    ~Following();
    Following(const Following&) = delete;
    Following& operator=(const Following&) = delete;

private:
    std::unique_ptr<SwayIpc> m_sway;
};

}  // namespace WaylandDesktop
