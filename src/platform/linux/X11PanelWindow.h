#pragma once

class QWindow;

// What a floating panel needs of the X11 window manager beyond Qt's window flags. Each
// call does nothing when the application does not draw on X11.
namespace X11PanelWindow {

// The window types a panel takes. Qt::Tool would give a utility window, but Qt makes every
// tool window without a parent transient for an unmapped window of its own, which mutter
// takes for an invalid transient parent (and has been seen to abort on when such a window
// loses the focus): the panel is a plain window of one of these types instead.
enum class PanelType {
    dropdown,  // a dropdown menu's: kept above everything, full-screen windows included,
               // undecorated and out of task switching; never focused
    utility,   // a utility window's: floating and undecorated, focused when shown
};

// Gives the window its type. Qt reads the type from a window property whenever the
// window's flags change.
void setType(QWindow& window, PanelType type);

// Marks the panel's unmapped window to show on every desktop and in no taskbar or pager.
// The window manager drops these states whenever the window is hidden, so this is done
// before every show; Qt keeps states it finds set when it maps the window.
void prepareToShow(QWindow& window);

// Whether a compositing manager draws the window's screen (translucent windows are
// blended with what lies below; without one their transparent pixels show black).
bool hasCompositor(QWindow& window);

}  // namespace X11PanelWindow
