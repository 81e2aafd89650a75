#pragma once

#include <functional>
#include <memory>

// A watch over primary and secondary mouse presses anywhere on the desktop, in any
// application, Vellum's own windows included. The handler runs on the main thread, once
// per press, and receives nothing: it reads the pointer's position itself. Destroying
// the monitor removes it; no call follows.
class GlobalMouseMonitor {
public:
    using Handler = std::function<void()>;
    virtual ~GlobalMouseMonitor() = default;
};

// Makes and installs a monitor; none when the desktop cannot watch presses.
using GlobalMouseMonitorFactory = std::function<std::unique_ptr<GlobalMouseMonitor>(GlobalMouseMonitor::Handler)>;
