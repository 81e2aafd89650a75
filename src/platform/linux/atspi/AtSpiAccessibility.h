#pragma once

#include "Accessibility.h"
#include "AtSpiWalk.h"

#include <QDBusConnection>

#include <memory>

class AccessibilityBus;
class AccessibilityConsent;
class AccessibilityStatus;

// The desktop's accessibility service over AT-SPI: Vellum is trusted while the session's
// accessibility is on; the prompt asks the user before turning it on. Construct and ask
// for trust on the main thread; elements are read on any thread.
class AtSpiAccessibility final : public Accessibility {
public:
    AtSpiAccessibility(QDBusConnection sessionBus, std::unique_ptr<AccessibilityConsent> consent,
        AtSpiLimits limits = {});
    ~AtSpiAccessibility() override;

    bool isProcessTrusted() const override;
    bool promptForTrust() override;
    ElementRef applicationElement(int processIdentifier) override;

    AccessibilityStatus& status() const { return *m_status; }

private:
    std::unique_ptr<AccessibilityStatus> m_status;
    std::unique_ptr<AccessibilityConsent> m_consent;
    std::shared_ptr<AccessibilityBus> m_bus;
    AtSpiLimits m_limits;
};
