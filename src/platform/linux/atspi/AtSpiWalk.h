#pragma once

#include "AtSpiMenuPress.h"
#include "AtSpiProtocol.h"
#include "MprisNames.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QList>
#include <QString>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

class AccessibilityBus;

// The limits that keep one menu walk short, whatever the other application does.
struct AtSpiLimits {
    std::chrono::milliseconds callTimeout{MprisNames::callTimeoutMs};  // one call
    std::chrono::milliseconds walkBudget{6000};                        // all calls of one walk together
    qsizetype childrenPerObject = 256;  // children read of one object; the rest are left out
    MenuBarSearch menuBarSearch;
};

// The calls of one menu walk, on the walk's thread. The first call connects to the
// accessibility bus. Every call waits at most the call timeout and together no longer
// than the walk's budget; once a call goes unanswered the walk is over and later calls
// fail at once, so a hung application costs one timeout.
class AtSpiWalk final : public AtSpiTree {
public:
    AtSpiWalk(std::shared_ptr<AccessibilityBus> bus, const AtSpiLimits& limits);

    const AtSpiLimits& limits() const { return m_limits; }

    // The application registered for the process, found through the registry and the bus.
    std::optional<AtSpiObject> applicationOf(std::int64_t processIdentifier) override;

    std::optional<QList<AtSpiObject>> children(const AtSpiObject& object) override;
    std::optional<std::uint32_t> role(const AtSpiObject& object) override;
    std::optional<QString> name(const AtSpiObject& object) override;
    bool doAction(const AtSpiObject& object, int index) override;

private:
    std::optional<QDBusMessage> call(const QString& service, const QString& path, const QString& interface,
        const QString& method, const QList<QVariant>& arguments = {});
    std::optional<QDBusConnection> connection();
    std::optional<std::uint32_t> processOf(const QString& service);

    std::shared_ptr<AccessibilityBus> m_bus;
    const AtSpiLimits m_limits;
    QDeadlineTimer m_deadline;
    std::optional<std::optional<QDBusConnection>> m_connection;
    bool m_over = false;
};
