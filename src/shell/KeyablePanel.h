#pragma once

#include <QWidget>

#include <cstdint>

// The floating panel around the player: a frameless, translucent square that stays above
// other windows (full-screen ones included), shows on every desktop and has no taskbar
// entry. Where no compositor blends translucent windows, the window is cut to the content's
// rounded outline instead.
//
// On an X11 desktop it never takes the keyboard focus from the application the user works
// in; clicks and hover reach its controls without focus, and a watch on the display's
// clicks closes it. A Wayland compositor tells no client of clicks on other windows, so
// there the panel takes the keyboard while it is open, and losing it (a click anywhere
// else) closes it; the compositor gives the keyboard back when it hides.
class KeyablePanel : public QWidget {
    Q_OBJECT

public:
    enum class Focus { never, whileOpen };

    // `content` becomes the panel's child and fills it; `cornerRadius` is its outline's.
    KeyablePanel(QWidget* content, qreal cornerRadius, Focus focus = Focus::never);

    // Shows the panel at `origin` (global, top-left corner), or where it last was.
    void present();
    void presentAt(const QPoint& origin);

signals:
    // The user asked to close the panel: the window manager's close (Alt+F4, a taskbar's
    // close), Escape, or, for a panel that takes the keyboard, the keyboard going to another
    // application (or the window manager making another window the active one: mutter tells
// an X11 window of a click on a native Wayland window no other way). Closing it from the application (as quitting does) closes it for good.
    void closeRequested();

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void applyOutlineMask();
    void followFocus(QWindow* focusWindow);
    void followActiveWindow(std::uint32_t window);
    bool isOwnWindow(std::uint32_t window) const;

    qreal m_cornerRadius;
    Focus m_focus;
    bool m_hasHadFocus = false;  // since it last showed
    bool m_wasActive = false;    // the window manager's active window, since it last showed
};
