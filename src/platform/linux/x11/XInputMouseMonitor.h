#pragma once

#include "GlobalMouseMonitor.h"

#include <cstdint>
#include <memory>

struct xcb_connection_t;
class QSocketNotifier;

// Primary and secondary presses anywhere on the X display, seen as XInput 2 raw button
// presses on the root window. It reads them on an X connection of its own: Qt's connection
// already selects XInput 2 events on the root window, and a second selection there would
// replace Qt's. Main thread. If the X server goes away the monitor falls silent.
class XInputMouseMonitor final : public GlobalMouseMonitor {
public:
    // A monitor calling `handler` once per left or right press; none when there is no
    // display or it lacks XInput 2. Usable as a GlobalMouseMonitorFactory.
    static std::unique_ptr<GlobalMouseMonitor> install(Handler handler);

    ~XInputMouseMonitor() override;
    XInputMouseMonitor(const XInputMouseMonitor&) = delete;
    XInputMouseMonitor& operator=(const XInputMouseMonitor&) = delete;

private:
    XInputMouseMonitor(xcb_connection_t* connection, std::uint8_t xinputOpcode, Handler handler);

    void readEvents();

    xcb_connection_t* m_connection;
    std::uint8_t m_xinputOpcode;
    Handler m_handler;
    std::unique_ptr<QSocketNotifier> m_notifier;
    // Expires with the monitor, so reading stops at once when a handler destroys it (also
    // from a nested event loop).
    std::shared_ptr<const bool> m_alive = std::make_shared<const bool>(true);
};
