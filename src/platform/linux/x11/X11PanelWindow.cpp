/*
 * Sets X11 properties on Qt windows and asks the server about compositing, over Qt's own
 * connection. setType goes through Qt, which writes the type itself, while prepareToShow writes
 * window manager properties directly and needs the window still unmapped. hasCompositor finds the
 * window's screen and looks for an owner of that screen's compositor selection.
 */
#include "X11PanelWindow.h"

#include "Xcb.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QWindow>

#include <xcb/xcb.h>

#include <array>
#include <memory>

namespace {

xcb_connection_t* qtConnection()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

// The number of the X screen whose root holds the window.
int screenNumber(xcb_connection_t* connection, xcb_window_t window)
{
    // The reply names the root of the window's tree, whatever the window's depth. The loop counts
    // screens until the roots match; with roots 100 and 200, a window under 200 is on screen 1.
    // Failure falls back to screen 0.
    Xcb::Reply<xcb_query_tree_reply_t> tree(
        xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr));
    if (!tree)
        return 0;
    int number = 0;
    for (auto roots = xcb_setup_roots_iterator(xcb_get_setup(connection)); roots.rem > 0;
         xcb_screen_next(&roots), ++number) {
        if (roots.data->root == tree->root)
            return number;
    }
    return 0;
}

}  // namespace

namespace X11PanelWindow {

void setType(QWindow& window, WindowType type)
{
    if (qtConnection() == nullptr)
        return;
    // Qt's xcb values for _NET_WM_WINDOW_TYPE_DROPDOWN_MENU, _UTILITY and _POPUP_MENU.
    constexpr int dropdownMenuType = 0x100;
    constexpr int utilityType = 0x20;
    constexpr int popupMenuType = 0x200;
    const int xcbType = type == WindowType::dropdownMenu ? dropdownMenuType
        : type == WindowType::utility                    ? utilityType
                                                         : popupMenuType;
    // Has to be in place before the flags change, which is when Qt reads it.
    window.setProperty("_q_xcb_wm_window_type", xcbType);
    const Qt::WindowFlags flags = window.flags();
    // A flag X11 ignores, set and cleared, makes Qt apply the type to the existing window.
    window.setFlags(flags | Qt::WindowContextHelpButtonHint);
    window.setFlags(flags);
}

void prepareToShow(QWindow& window)
{
    xcb_connection_t* connection = qtConnection();
    if (connection == nullptr)
        return;
    // winId() creates the native window if there is none yet, so the properties have something to
    // be set on.
    const auto id = xcb_window_t(window.winId());
    const xcb_atom_t state = Xcb::atom(connection, "_NET_WM_STATE");
    const std::array<xcb_atom_t, 3> states{Xcb::atom(connection, "_NET_WM_STATE_STICKY"),
        Xcb::atom(connection, "_NET_WM_STATE_SKIP_TASKBAR"), Xcb::atom(connection, "_NET_WM_STATE_SKIP_PAGER")};
    // Replaces the whole list, so states set on the window earlier do not survive unless they are
    // among these three.
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, state, XCB_ATOM_ATOM, 32, std::uint32_t(states.size()),
        states.data());
    const std::uint32_t allDesktops = 0xFFFFFFFF;
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, Xcb::atom(connection, "_NET_WM_DESKTOP"),
        XCB_ATOM_CARDINAL, 32, 1, &allDesktops);
    // Requests may sit in xcb's buffer until flushed.
    xcb_flush(connection);
}

bool hasCompositor(QWindow& window)
{
    xcb_connection_t* connection = qtConnection();
    if (connection == nullptr)
        return true;  // other platforms blend translucent windows themselves
    // Each screen has its own selection, "_NET_WM_CM_S1" for screen 1, and a running compositor
    // owns it.
    const QByteArray selection =
        "_NET_WM_CM_S" + QByteArray::number(screenNumber(connection, xcb_window_t(window.winId())));
    const xcb_atom_t manager = Xcb::atom(connection, selection.constData());
    Xcb::Reply<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, manager), nullptr));
    // A missing reply counts as no compositor.
    return owner && owner->owner != XCB_WINDOW_NONE;
}

}  // namespace X11PanelWindow
