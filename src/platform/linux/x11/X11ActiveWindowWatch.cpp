/*
 * Mirrors the root window's active-window property in one number and signals when that number
 * changes. The constructor finds the root and the atom, widens the event mask, takes a first
 * reading and then installs the event filter; from there a property event for that root and atom
 * leads to a fresh read. Without a connection, screen or atom the filter is never installed, so
 * the object stays idle.
 */
#include "X11ActiveWindowWatch.h"

#include "Xcb.h"

#include <QGuiApplication>

#include <xcb/xcb.h>

namespace {

xcb_connection_t* qtConnection()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

}  // namespace

X11ActiveWindowWatch::X11ActiveWindowWatch(QObject* parent)
    : QObject(parent)
{
    xcb_connection_t* connection = qtConnection();
    if (connection == nullptr)
        return;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    m_atom = Xcb::atom(connection, "_NET_ACTIVE_WINDOW");
    if (screen == nullptr || m_atom == XCB_ATOM_NONE)
        return;
    m_root = screen->root;
    // Property changes on the root, added to whatever Qt already listens to there.
    Xcb::Reply<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, m_root), nullptr));
    // A client has one event mask per window, and setting it replaces the old one. Writing only
    // the new bit would cut Qt off from the root events it selected.
    const std::uint32_t mask = (attributes ? attributes->your_event_mask : 0) | XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(connection, m_root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(connection);
    readActiveWindow();
    qGuiApp->installNativeEventFilter(this);
}

X11ActiveWindowWatch::~X11ActiveWindowWatch()
{
    // A non-zero root means the constructor ran to its end and installed the filter.
    if (m_root != 0 && qGuiApp)
        qGuiApp->removeNativeEventFilter(this);
}

bool X11ActiveWindowWatch::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit only marks an event sent by another client: 0x9c and 0x1c are both a property
    // notify (28).
    if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
        return false;
    const auto* change = reinterpret_cast<const xcb_property_notify_event_t*>(event);
    if (change->window == m_root && change->atom == m_atom)
        readActiveWindow();
    return false;  // Qt sees it too
}

void X11ActiveWindowWatch::readActiveWindow()
{
    xcb_connection_t* connection = qtConnection();
    if (connection == nullptr)
        return;
    // One short round trip on a property the window manager keeps; the change is rare.
    Xcb::Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(connection,
        xcb_get_property(connection, 0, m_root, m_atom, XCB_ATOM_WINDOW, 0, 1), nullptr));
    std::uint32_t active = 0;
    // A deleted or missing property comes back with format 0, so the value stays 0, which means no
    // active window.
    if (reply && reply->format == 32 && xcb_get_property_value_length(reply.get()) >= 4)
        active = *static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
    if (active == m_active)
        return;
    m_active = active;
    emit activeWindowChanged(active);
}
