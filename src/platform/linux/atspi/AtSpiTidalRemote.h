#pragma once

#include "AtSpiWalk.h"
#include "TidalRemote.h"
#include "WalkPool.h"

#include <QDBusConnection>

#include <memory>

class AccessibilityBus;
class AccessibilityConsent;
class AccessibilityStatus;

// TIDAL's "Playback" menu over AT-SPI: ready while the session's accessibility is on;
// otherwise it needs the user's consent to turn it on, which the consent dialog asks for.
// Reaches a TIDAL that has no media-player interface (found by its window). The consent
// (a window) belongs to the application, which keeps it while it needs the question asked;
// without it, nothing is asked. Construct and ask on the main thread; the presses run on
// the remote's own walk threads (WalkPool), which it waits for when it goes.
class AtSpiTidalRemote final : public TidalRemote {
public:
    AtSpiTidalRemote(QDBusConnection sessionBus, std::weak_ptr<AccessibilityConsent> consent, AtSpiLimits limits = {});
    ~AtSpiTidalRemote() override;

    Readiness readiness() const override;
    void requestConsent() override;
    void press(const Press& press) override;

    AccessibilityStatus& status() const { return *m_status; }
    // Waits until the presses started so far have ended, at most `timeout`; whether they did.
    bool waitForWalks(std::chrono::milliseconds timeout) { return m_walks.waitForWalks(timeout); }

private:
    std::unique_ptr<AccessibilityStatus> m_status;
    std::weak_ptr<AccessibilityConsent> m_consent;
    std::shared_ptr<AccessibilityBus> m_bus;
    AtSpiLimits m_limits;
    WalkPool m_walks;  // last: its walks end before the rest goes
};
