#pragma once

class QWindow;

// What a floating panel needs of the X11 window manager beyond Qt's window flags. Each
// call does nothing when the application does not draw on X11.
namespace X11PanelWindow {

// Gives the window a dropdown menu's type: window managers keep it above everything,
// full-screen windows included, undecorated and out of task switching. Qt reads the type
// from a window property whenever the window's flags change.
void setDropdownType(QWindow& window);

// Marks the panel's unmapped window to show on every desktop and in no taskbar or pager.
// The window manager drops these states whenever the window is hidden, so this is done
// before every show; Qt keeps states it finds set when it maps the window.
void prepareToShow(QWindow& window);

// Whether a compositing manager draws the window's screen (translucent windows are
// blended with what lies below; without one their transparent pixels show black).
bool hasCompositor(QWindow& window);

}  // namespace X11PanelWindow
