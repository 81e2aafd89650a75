#include "XEmbedTrayWatch.h"

#include "Xcb.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QSocketNotifier>

#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <memory>

namespace {

xcb_atom_t trayAtom(xcb_connection_t* connection, int screenNumber)
{
    return Xcb::atom(connection, ("_NET_SYSTEM_TRAY_S" + QByteArray::number(screenNumber)).constData());
}

// A client must announce the XFixes version it speaks before using the extension;
// selection events came with version 1.
bool hasXFixes(xcb_connection_t* connection)
{
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(connection, &xcb_xfixes_id);
    if (extension == nullptr || !extension->present)
        return false;
    const Xcb::Reply<xcb_xfixes_query_version_reply_t> version(xcb_xfixes_query_version_reply(
        connection, xcb_xfixes_query_version(connection, XCB_XFIXES_MAJOR_VERSION, XCB_XFIXES_MINOR_VERSION), nullptr));
    return version && version->major_version >= 1;
}

bool selectionHasOwner(xcb_connection_t* connection, xcb_atom_t selection)
{
    const Xcb::Reply<xcb_get_selection_owner_reply_t> reply(
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selection), nullptr));
    return reply && reply->owner != XCB_WINDOW_NONE;
}

}  // namespace

XEmbedTrayWatch::XEmbedTrayWatch(QObject* parent)
    : QObject(parent)
{
    // Qt docks tray icons only on its X11 platform, whatever display there is besides.
    if (QGuiApplication::platformName() != QLatin1String("xcb") || qEnvironmentVariableIsEmpty("DISPLAY"))
        return;
    int screenNumber = 0;
    // xcb_connect never returns null: a failed connection is an object in an error state.
    m_connection = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(m_connection) || !hasXFixes(m_connection))
        return;
    const xcb_window_t root = Xcb::rootWindow(m_connection, screenNumber);
    const xcb_atom_t selection = trayAtom(m_connection, screenNumber);
    if (root == XCB_WINDOW_NONE || selection == XCB_ATOM_NONE)
        return;
    // Listening first, then asking: an owner that comes in between is announced too.
    xcb_xfixes_select_selection_input(m_connection, root, selection,
        XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY
            | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
    m_hasTray = selectionHasOwner(m_connection, selection);
    m_selectionNotify = xcb_get_extension_data(m_connection, &xcb_xfixes_id)->first_event + XCB_XFIXES_SELECTION_NOTIFY;
    m_notifier = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(m_connection), QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &XEmbedTrayWatch::readEvents);
    // The answer above may have brought events along; they wait in xcb's queue, unseen by
    // the notifier.
    readEvents();
}

XEmbedTrayWatch::~XEmbedTrayWatch()
{
    // The notifier lets go of the descriptor before the connection closes it.
    m_notifier.reset();
    if (m_connection != nullptr)
        xcb_disconnect(m_connection);
}

void XEmbedTrayWatch::readEvents()
{
    while (const Xcb::Reply<xcb_generic_event_t> event{xcb_poll_for_event(m_connection)}) {
        if ((event->response_type & 0x7f) != m_selectionNotify)
            continue;
        const auto& notify = reinterpret_cast<const xcb_xfixes_selection_notify_event_t&>(*event);
        setHasTray(notify.owner != XCB_WINDOW_NONE);
    }
    // A closed or broken connection stays readable for ever: the display is gone, and with
    // it the tray.
    if (xcb_connection_has_error(m_connection)) {
        m_notifier->setEnabled(false);
        setHasTray(false);
    }
}

void XEmbedTrayWatch::setHasTray(bool hasTray)
{
    if (hasTray == m_hasTray)
        return;
    m_hasTray = hasTray;
    emit trayChanged();
}
