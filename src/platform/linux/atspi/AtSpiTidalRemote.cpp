/*
 * Answers readiness from the session's accessibility status and turns a press into a menu walk on
 * a pool thread. Each press makes its own AtSpiWalk there, so its time budget starts when a thread
 * takes it up, while the bus object is shared by the walks.
 */
#include "AtSpiTidalRemote.h"

#include "AccessibilityBus.h"
#include "AccessibilityConsent.h"
#include "AccessibilityStatus.h"

#include <QPointer>

AtSpiTidalRemote::AtSpiTidalRemote(QDBusConnection sessionBus, std::weak_ptr<AccessibilityConsent> consent,
    AtSpiLimits limits)
    : m_status(std::make_unique<AccessibilityStatus>(std::move(sessionBus)))
    , m_consent(std::move(consent))
    , m_bus(std::make_shared<AccessibilityBus>())
    , m_limits(limits)
{
}

AtSpiTidalRemote::~AtSpiTidalRemote() = default;

TidalRemote::Readiness AtSpiTidalRemote::readiness() const
{
    return m_status->isEnabled() ? Readiness::ready : Readiness::needsConsent;
}

void AtSpiTidalRemote::requestConsent()
{
    const std::shared_ptr<AccessibilityConsent> consent = m_consent.lock();
    if (m_status->isEnabled() || !consent)
        return;
    // Turning accessibility on affects the whole session, so nothing changes without a yes.
    consent->ask([status = QPointer<AccessibilityStatus>(m_status.get())](bool consented) {
        // The answer may come after the remote has gone; the status is null then and nothing is
        // turned on.
        if (consented && status)
            status->enable();
    });
}

void AtSpiTidalRemote::press(const Press& press)
{
    if (press.processIdentifier <= 0)
        return;
    // The job holds copies and a share of the bus instead of `this`, so the walk thread reads no
    // member of the remote.
    m_walks.start([bus = m_bus, limits = m_limits, press] {
        AtSpiWalk walk(bus, limits);
        pressMenuItem(walk, press.processIdentifier, press.menuTitle, press.itemTitles, limits.menuBarSearch);
    });
}
