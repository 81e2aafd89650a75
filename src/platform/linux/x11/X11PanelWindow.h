#pragma once

class QWindow;

// What Vellum's floating windows (the panel and its menu) need of the X11 window manager
// beyond Qt's window flags. Each call does nothing when the application does not draw on X11.
namespace X11PanelWindow {

// The window types Vellum's windows take. Qt::Tool would give the panel a utility window,
// but Qt makes every tool window without a parent transient for an unmapped window of its
// own, which mutter takes for an invalid transient parent (and has been seen to abort on
// when such a window loses the focus): the panel is a plain window of one of the first two
// types instead. Qt 6 leaves its menus typed as normal windows, which window managers and
// compositors then treat as such: the menu takes the last.
enum class WindowType {
    dropdownMenu,  // the panel that never takes the keyboard: kept above everything,
                   // full-screen windows included, undecorated and out of task switching
    utility,       // the panel that takes the keyboard: floating and undecorated
    popupMenu,     // a context menu
};

// Gives the window its type. Qt reads the type from a window property whenever the
// window's flags change.
void setType(QWindow& window, WindowType type);

// Marks the panel's unmapped window to show on every desktop and in no taskbar or pager.
// The window manager drops these states whenever the window is hidden, so this is done
// before every show; Qt keeps states it finds set when it maps the window.
void prepareToShow(QWindow& window);

// Whether a compositing manager draws the window's screen (translucent windows are
// blended with what lies below; without one their transparent pixels show black).
bool hasCompositor(QWindow& window);

}  // namespace X11PanelWindow
