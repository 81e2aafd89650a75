#include "AtSpiAccessibility.h"

#include "AccessibilityBus.h"
#include "AccessibilityConsent.h"
#include "AccessibilityStatus.h"
#include "AtSpiElements.h"

#include <QPointer>

AtSpiAccessibility::AtSpiAccessibility(QDBusConnection sessionBus, std::unique_ptr<AccessibilityConsent> consent,
    AtSpiLimits limits)
    : m_status(std::make_unique<AccessibilityStatus>(std::move(sessionBus)))
    , m_consent(std::move(consent))
    , m_bus(std::make_shared<AccessibilityBus>())
    , m_limits(limits)
{
}

AtSpiAccessibility::~AtSpiAccessibility() = default;

bool AtSpiAccessibility::isProcessTrusted() const
{
    return m_status->isEnabled();
}

bool AtSpiAccessibility::promptForTrust()
{
    const bool trusted = m_status->isEnabled();
    if (!trusted && m_consent) {
        // Turning accessibility on affects the whole session, so nothing changes without a yes.
        m_consent->ask([status = QPointer<AccessibilityStatus>(m_status.get())](bool consented) {
            if (consented && status)
                status->enable();
        });
    }
    return trusted;
}

Accessibility::ElementRef AtSpiAccessibility::applicationElement(int processIdentifier)
{
    if (processIdentifier <= 0)
        return nullptr;
    return std::make_shared<AtSpiApplicationElement>(std::make_shared<AtSpiWalk>(m_bus, m_limits), processIdentifier);
}
