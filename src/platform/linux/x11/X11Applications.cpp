/*
 * Keeps a table of top-level windows, with class names and process, in step with the X server.
 * Socket activity leads to readEvents, which only marks what is out of date and starts a
 * zero-length timer; update then rereads the list if needed, reads the marked windows, emits
 * changed() if anything differs and drains events again. processesOf and activate answer from the
 * table without asking the server. The ids in m_order and m_stale must have an entry in m_windows,
 * because lookups use at().
 */
#include "X11Applications.h"

#include "Xcb.h"

#include <QSocketNotifier>

#include <xcb/xcb.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <tuple>

namespace {

// Bounds the property read, which is counted in 32-bit units (4096 windows are 16384 bytes), as
// well as the children taken from the tree and the windows added one by one.
constexpr std::uint32_t maximumWindows = 4096;

}  // namespace

X11Applications::X11Applications(QObject* parent)
    : QObject(parent)
{
    m_update.setSingleShot(true);
    // Fires once control is back in the event loop. Starting it again while it is pending does not
    // add a second run.
    m_update.setInterval(0);
    connect(&m_update, &QTimer::timeout, this, &X11Applications::update);

    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        return;
    int screenNumber = 0;
    m_connection = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(m_connection)) {
        // A failed connection is still an object that has to be released. The null pointer then
        // tells update, activate and the destructor that there is no display.
        xcb_disconnect(m_connection);
        m_connection = nullptr;
        return;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(m_connection));
    // Steps to the screen the display name chose: ":0.1" gives number 1, so one step.
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i)
        xcb_screen_next(&screens);
    if (screens.rem == 0)
        return;
    m_root = screens.data->root;
    m_clientListAtom = atom("_NET_CLIENT_LIST");
    m_pidAtom = atom("_NET_WM_PID");
    m_activeWindowAtom = atom("_NET_ACTIVE_WINDOW");

    // Property changes report a new client list; substructure events report children created,
    // reparented or destroyed. They are selected before the first read, so a change made during it
    // still arrives as an event.
    const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(m_connection, m_root, XCB_CW_EVENT_MASK, &events);
    xcb_flush(m_connection);

    m_notifier = new QSocketNotifier(xcb_get_file_descriptor(m_connection), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &X11Applications::readEvents);
    // Called directly and not through the timer, so the windows are known when the constructor
    // returns. m_listStale starts out true, which makes this run read the whole list.
    update();
}

X11Applications::~X11Applications()
{
    // The notifier has to go before the disconnect closes the descriptor it watches.
    delete m_notifier;
    if (m_connection)
        xcb_disconnect(m_connection);
}

std::uint32_t X11Applications::atom(const char* name)
{
    return Xcb::atom(m_connection, name);
}

void X11Applications::readEvents()
{
    // The descriptor of a broken connection stays readable, so the notifier would otherwise fire
    // without end.
    if (xcb_connection_has_error(m_connection)) {
        m_notifier->setEnabled(false);
        return;
    }
    while (xcb_generic_event_t* raw = xcb_poll_for_event(m_connection)) {
        const Xcb::Reply<xcb_generic_event_t> event(raw);
        switch (event->response_type & 0x7f) {
        case XCB_PROPERTY_NOTIFY: {
            const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(raw);
            // Only marked here. The requests wait for update, so a burst of notices costs one read
            // of the list.
            if (notify->window == m_root && notify->atom == m_clientListAtom)
                m_listStale = true;
            else if ((notify->atom == XCB_ATOM_WM_CLASS || notify->atom == m_pidAtom)
                && m_windows.contains(notify->window))
                m_stale.insert(notify->window);
            break;
        }
        // Without a client list, the root's children are the list: these are its changes.
        case XCB_CREATE_NOTIFY:
            if (!m_followsClientList)
                add(reinterpret_cast<const xcb_create_notify_event_t*>(raw)->window);
            break;
        case XCB_REPARENT_NOTIFY:
            // A window moved under another parent is no longer a child of the root, and one moved
            // back to the root is a child again.
            if (!m_followsClientList) {
                const auto* notify = reinterpret_cast<const xcb_reparent_notify_event_t*>(raw);
                if (notify->parent == m_root)
                    add(notify->window);
                else
                    remove(notify->window);
            }
            break;
        case XCB_DESTROY_NOTIFY: remove(reinterpret_cast<const xcb_destroy_notify_event_t*>(raw)->window); break;
        default: break;
        }
    }
    // Stale windows start an update even when nothing has changed yet, since only reading them can
    // tell.
    if (m_listStale || !m_stale.empty() || m_changed)
        m_update.start();
}

// The window manager's client list, or else the root's children (no window manager).
std::vector<std::uint32_t> X11Applications::topLevelWindows()
{
    std::vector<std::uint32_t> windows;
    if (m_clientListAtom != XCB_ATOM_NONE) {
        // Asks for the value from its start, without deleting it, and accepts only a list of
        // windows.
        const auto cookie =
            xcb_get_property(m_connection, 0, m_root, m_clientListAtom, XCB_ATOM_WINDOW, 0, maximumWindows);
        const Xcb::Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(m_connection, cookie, nullptr));
        if (reply && reply->format == 32 && reply->type == XCB_ATOM_WINDOW) {
            const auto* values = static_cast<const xcb_window_t*>(xcb_get_property_value(reply.get()));
            const int count = xcb_get_property_value_length(reply.get()) / 4;
            windows.assign(values, values + count);
        }
    }
    // An empty list counts as no list. The flag also decides whether readEvents acts on created
    // and reparented windows, so it must match the source used here. A later change of the
    // property marks the list stale, and the next read can switch back.
    m_followsClientList = !windows.empty();
    if (m_followsClientList)
        return windows;
    const Xcb::Reply<xcb_query_tree_reply_t> tree(
        xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, m_root), nullptr));
    if (tree) {
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        const int count = std::min<int>(xcb_query_tree_children_length(tree.get()), int(maximumWindows));
        windows.assign(children, children + count);
    }
    return windows;
}

// Brings the table in line with a freshly read list while keeping what is known of windows that
// stay. From [A, B] to [B, C], A is dropped, B keeps its properties unread, and C is tracked and
// marked for reading.
void X11Applications::follow(const std::vector<std::uint32_t>& windows)
{
    const std::unordered_set<std::uint32_t> listed(windows.begin(), windows.end());
    for (auto known = m_windows.begin(); known != m_windows.end();) {
        if (listed.contains(known->first)) {
            ++known;
            continue;
        }
        m_changed = m_changed || known->second.processIdentifier != 0;
        m_stale.erase(known->first);
        known = m_windows.erase(known);
    }
    // Compared before m_order is rebuilt. Order alone counts as a change, because processesOf and
    // activate depend on it: [A, B] to [B, A] sets the flag.
    m_changed = m_changed || m_order != windows;
    m_order.clear();
    for (const std::uint32_t window : windows) {
        if (!m_windows.contains(window))
            track(window);
        m_order.push_back(window);
    }
}

// Appending fits the order of the root's children, which runs from bottom to top, as a new window
// starts on top. m_changed is left alone: a window matters to users only once its process has been
// read.
void X11Applications::add(std::uint32_t window)
{
    if (m_windows.contains(window) || m_order.size() >= maximumWindows)
        return;
    track(window);
    m_order.push_back(window);
}

void X11Applications::track(std::uint32_t window)
{
    // Told of its property changes before they are read, so that none is missed between.
    const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(m_connection, window, XCB_CW_EVENT_MASK, &events);
    // The blank entry has process 0, which the lookups skip until the properties are read.
    m_windows.emplace(window, Window{});
    m_stale.insert(window);
}

void X11Applications::remove(std::uint32_t window)
{
    const auto known = m_windows.find(window);
    if (known == m_windows.end())
        return;
    // Losing a window that never had a process alters no answer, so it is not announced.
    m_changed = m_changed || known->second.processIdentifier != 0;
    m_windows.erase(known);
    m_stale.erase(window);
    std::erase(m_order, window);
}

void X11Applications::readStaleWindows()
{
    // All requests go out before the first answer is read: one round trip for the lot.
    std::vector<std::tuple<std::uint32_t, xcb_get_property_cookie_t, xcb_get_property_cookie_t>> cookies;
    cookies.reserve(m_stale.size());
    for (const std::uint32_t window : m_stale) {
        cookies.emplace_back(window,
            xcb_get_property(m_connection, 0, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 256),
            xcb_get_property(m_connection, 0, window, m_pidAtom, XCB_ATOM_CARDINAL, 0, 1));
    }
    // Safe to empty here, as events are not drained until readEvents runs, which refills the set
    // for the next update.
    m_stale.clear();
    m_windowsRead += cookies.size();
    for (const auto& [window, classCookie, pidCookie] : cookies) {
        // Both answers are collected before either is checked. A window destroyed in the meantime
        // yields no reply and ends up blank.
        const Xcb::Reply<xcb_get_property_reply_t> windowClass(
            xcb_get_property_reply(m_connection, classCookie, nullptr));
        const Xcb::Reply<xcb_get_property_reply_t> pid(xcb_get_property_reply(m_connection, pidCookie, nullptr));
        Window found;
        if (windowClass && pid && windowClass->format == 8 && pid->format == 32
            && xcb_get_property_value_length(pid.get()) == 4) {
            // WM_CLASS holds the instance and the class name, each ended by a NUL.
            const auto* text = static_cast<const char*>(xcb_get_property_value(windowClass.get()));
            const int length = xcb_get_property_value_length(windowClass.get());
            // "a\0B\0" splits into "a", "B" and an empty rest; value() gives an empty name where a
            // part is missing.
            const QList<QByteArray> names = QByteArray(text, length).split('\0');
            const std::uint32_t processIdentifier =
                *static_cast<const std::uint32_t*>(xcb_get_property_value(pid.get()));
            // Zero is kept for windows without a process, and a larger number would not fit the
            // int.
            if (processIdentifier != 0 && processIdentifier <= std::uint32_t(std::numeric_limits<int>::max()))
                found = {QString::fromLocal8Bit(names.value(0)), QString::fromLocal8Bit(names.value(1)),
                    int(processIdentifier)};
        }
        // The entry exists: windows leave m_windows and m_stale together, and nothing removes any
        // during this loop.
        Window& known = m_windows.at(window);
        if (known == found)
            continue;
        known = std::move(found);
        m_changed = true;
    }
}

void X11Applications::update()
{
    if (!m_connection || xcb_connection_has_error(m_connection))
        return;
    if (m_listStale) {
        // The list comes before the properties, since follow marks new windows stale and
        // readStaleWindows then reads them in the same run.
        m_listStale = false;
        follow(topLevelWindows());
    }
    readStaleWindows();
    if (m_changed) {
        // Cleared before the signal, so a change noted while receivers run is kept for the next
        // one.
        m_changed = false;
        emit changed();
    }
    // The notifier watches only the socket and would not wake for events xcb has already taken off
    // it.
    readEvents();  // events that arrived with the answers wait in the connection's queue
}

bool X11Applications::activate(int processIdentifier)
{
    std::vector<std::uint32_t> windows;
    for (const std::uint32_t id : m_order) {
        // Process 0 marks blank entries, so asking for it must match none of them.
        if (processIdentifier != 0 && m_windows.at(id).processIdentifier == processIdentifier)
            windows.push_back(id);
    }
    if (m_connection == nullptr || windows.empty())
        return false;
    if (m_followsClientList) {
        xcb_client_message_event_t request{};
        request.response_type = XCB_CLIENT_MESSAGE;
        request.format = 32;
        request.window = windows.front();
        request.type = m_activeWindowAtom;
        request.data.data32[0] = 2;  // the source: a pager, acting for the user
        request.data.data32[1] = XCB_CURRENT_TIME;
        // Sent to the root with the substructure masks, which is how a window manager receives
        // requests from clients.
        xcb_send_event(m_connection, 0, m_root,
            XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
            reinterpret_cast<const char*>(&request));
    } else {
        // No window manager to ask. Only raised, never mapped: an application keeps hidden
        // windows of its own that were never meant to be seen.
        const std::uint32_t above = XCB_STACK_MODE_ABOVE;
        // Each window goes above its siblings in turn, so the last one in the list ends on top.
        for (const std::uint32_t window : windows)
            xcb_configure_window(m_connection, window, XCB_CONFIG_WINDOW_STACK_MODE, &above);
    }
    // No answer is awaited: true means the request was sent, not that the window came forward.
    xcb_flush(m_connection);
    return true;
}

QList<int> X11Applications::processesOf(const QString& windowClass) const
{
    QList<int> processes;
    for (const std::uint32_t id : m_order) {
        const Window& window = m_windows.at(id);
        // A process with several matching windows is listed once, at the place of its first.
        if (window.processIdentifier != 0 && (window.instanceName == windowClass || window.className == windowClass)
            && !processes.contains(window.processIdentifier))
            processes.push_back(window.processIdentifier);
    }
    return processes;
}
