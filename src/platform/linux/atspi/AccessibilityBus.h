#pragma once

#include <QDBusConnection>
#include <QString>

#include <chrono>
#include <mutex>
#include <optional>

// The connection to the session's accessibility bus, whose address the session bus's
// "org.a11y.Bus" service hands out (starting the bus when it is not running yet). Made on
// first use, from whichever walk thread needs it, and shared by every menu walk; made again
// when the bus went away. Walks run on several threads at once (WalkPool), so the one
// connection name is guarded by a mutex.
class AccessibilityBus {
public:
    AccessibilityBus();
    ~AccessibilityBus();
    AccessibilityBus(const AccessibilityBus&) = delete;
    AccessibilityBus& operator=(const AccessibilityBus&) = delete;

    // The connection, or nothing when the session offers no accessibility bus. Waits for
    // the session bus at most `timeout`. Thread-safe.
    std::optional<QDBusConnection> connection(std::chrono::milliseconds timeout);

    // Asks the session bus for the address; nothing when it does not answer in time.
    static std::optional<QString> address(std::chrono::milliseconds timeout);

private:
    std::mutex m_mutex;
    const QString m_name;  // this object's own connection name
    bool m_connected = false;
};
