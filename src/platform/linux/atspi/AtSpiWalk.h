#pragma once

#include "AtSpiProtocol.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QList>
#include <QString>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

class AccessibilityBus;

// The limits that keep one menu walk short, whatever the other application does.
struct AtSpiLimits {
    std::chrono::milliseconds callTimeout{2000};  // one call (D-Bus's own default is 25 s)
    std::chrono::milliseconds walkBudget{6000};   // all calls of one walk together
    int menuBarSearchDepth = 4;                   // levels below the application
    int menuBarSearchNodes = 256;                 // elements looked at while searching
};

using AtSpiObject = AtSpiProtocol::ObjectReference;

// The calls of one menu walk, on the walk's thread. The first call connects to the
// accessibility bus. Every call waits at most the call timeout and together no longer
// than the walk's budget; once a call goes unanswered the walk is over and later calls
// fail at once, so a hung application costs one timeout.
class AtSpiWalk {
public:
    AtSpiWalk(std::shared_ptr<AccessibilityBus> bus, const AtSpiLimits& limits);

    const AtSpiLimits& limits() const { return m_limits; }

    // The application registered for the process, found through the registry and the bus.
    std::optional<AtSpiObject> applicationOf(std::int64_t processIdentifier);

    std::optional<QList<AtSpiObject>> children(const AtSpiObject& object);
    std::optional<std::uint32_t> role(const AtSpiObject& object);
    std::optional<QString> name(const AtSpiObject& object);
    // Carries out the object's action `index`; false when it has no such action or failed.
    bool doAction(const AtSpiObject& object, int index);

private:
    std::optional<QDBusMessage> call(const QString& service, const QString& path, const QString& interface,
        const QString& method, const QList<QVariant>& arguments = {});
    std::optional<QDBusConnection> connection();
    std::optional<std::uint32_t> processOf(const QString& service);

    std::shared_ptr<AccessibilityBus> m_bus;
    const AtSpiLimits m_limits;
    QDeadlineTimer m_deadline;
    std::mutex m_mutex;  // elements of one walk may be read from another thread in turn
    std::optional<std::optional<QDBusConnection>> m_connection;
    std::atomic<bool> m_over = false;
};
