#include "XInputMouseMonitor.h"

#include "Xcb.h"

#include <QSocketNotifier>

#include <xcb/xcb.h>
#include <xcb/xinput.h>

namespace {

constexpr std::uint32_t primaryButton = 1;
constexpr std::uint32_t secondaryButton = 3;

struct Disconnect {
    void operator()(xcb_connection_t* connection) const { xcb_disconnect(connection); }
};
using Connection = std::unique_ptr<xcb_connection_t, Disconnect>;

// The client must announce the XInput version it speaks before selecting XInput 2 events;
// 2.2 also gets raw events while another client holds a grab (an open menu, say).
bool hasXInput2(xcb_connection_t* connection)
{
    const xcb_input_xi_query_version_cookie_t cookie = xcb_input_xi_query_version(connection, 2, 2);
    const Xcb::Reply<xcb_input_xi_query_version_reply_t> version(
        xcb_input_xi_query_version_reply(connection, cookie, nullptr));
    return version && version->major_version >= 2;
}

void selectRawButtonPresses(xcb_connection_t* connection, xcb_window_t root)
{
    struct {
        xcb_input_event_mask_t header;
        std::uint32_t bits;
    } mask{{XCB_INPUT_DEVICE_ALL_MASTER, 1}, XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS};
    static_assert(sizeof(mask) == sizeof(xcb_input_event_mask_t) + sizeof(std::uint32_t));
    xcb_input_xi_select_events(connection, root, 1, &mask.header);
}

// XInput 2 events come as generic events carrying the extension's opcode.
bool isPrimaryOrSecondaryPress(const xcb_generic_event_t& event, std::uint8_t xinputOpcode)
{
    if ((event.response_type & 0x7f) != XCB_GE_GENERIC)
        return false;
    const auto& generic = reinterpret_cast<const xcb_ge_generic_event_t&>(event);
    if (generic.extension != xinputOpcode || generic.event_type != XCB_INPUT_RAW_BUTTON_PRESS)
        return false;
    const auto& press = reinterpret_cast<const xcb_input_raw_button_press_event_t&>(event);
    return press.detail == primaryButton || press.detail == secondaryButton;
}

}  // namespace

std::unique_ptr<GlobalMouseMonitor> XInputMouseMonitor::install(Handler handler)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        return nullptr;
    int screenNumber = 0;
    // xcb_connect never returns null: a failed connection is an object in an error state.
    Connection connection(xcb_connect(nullptr, &screenNumber));
    if (xcb_connection_has_error(connection.get()))
        return nullptr;
    const xcb_query_extension_reply_t* xinput = xcb_get_extension_data(connection.get(), &xcb_input_id);
    if (xinput == nullptr || !xinput->present || !hasXInput2(connection.get()))
        return nullptr;
    const xcb_window_t root = Xcb::rootWindow(connection.get(), screenNumber);
    if (root == XCB_WINDOW_NONE)
        return nullptr;
    selectRawButtonPresses(connection.get(), root);
    if (xcb_flush(connection.get()) <= 0)
        return nullptr;
    return std::unique_ptr<GlobalMouseMonitor>(
        new XInputMouseMonitor(connection.release(), xinput->major_opcode, std::move(handler)));
}

XInputMouseMonitor::XInputMouseMonitor(xcb_connection_t* connection, std::uint8_t xinputOpcode, Handler handler)
    : m_connection(connection)
    , m_xinputOpcode(xinputOpcode)
    , m_handler(std::move(handler))
    , m_notifier(std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(connection), QSocketNotifier::Read))
{
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, [this] { readEvents(); });
}

XInputMouseMonitor::~XInputMouseMonitor()
{
    // The notifier lets go of the descriptor before the connection closes it. Deleting it
    // from within its own activation is safe: QSocketNotifier guards its emission.
    m_notifier->setEnabled(false);
    m_notifier.reset();
    xcb_disconnect(m_connection);
}

void XInputMouseMonitor::readEvents()
{
    const std::weak_ptr<const bool> alive = m_alive;
    while (const Xcb::Reply<xcb_generic_event_t> event{xcb_poll_for_event(m_connection)}) {
        if (!isPrimaryOrSecondaryPress(*event, m_xinputOpcode))
            continue;
        // A copy runs, so the handler's own captures outlive a handler that destroys the
        // monitor; after that nothing of the monitor may be touched.
        const Handler handler = m_handler;
        if (handler)
            handler();
        if (alive.expired())
            return;
    }
    // A closed or broken connection stays readable for ever; stop listening to it.
    if (xcb_connection_has_error(m_connection))
        m_notifier->setEnabled(false);
}
