#pragma once

#include "Wait.h"

#include <QRect>

#include <chrono>
#include <functional>
#include <optional>

// The waits of a test of the vellum program for its panel. A fixture derives from this and
// says where it sees the panel (on the X display, in the compositor's window list); the
// waits are then the same for every desktop.
class PanelWaits {
public:
    virtual ~PanelWaits() = default;

protected:
    // `patience`: how long a wait lasts before it gives up (some desktops map windows slowly).
    explicit PanelWaits(std::chrono::milliseconds patience = std::chrono::seconds(10))
        : m_patience(patience)
    {
    }

    // The panel's place on the screen while it shows.
    virtual std::optional<QRect> panel() = 0;

    // Waits until the panel shows (or, with false, is gone); whether it came to that.
    bool waitForPanel(bool shown)
    {
        return waitUntil([&] { return panel().has_value() == shown; }, m_patience);
    }

    // Waits until the panel shows where `placed` says; its last place otherwise.
    std::optional<QRect> waitForPanelPlaced(const std::function<bool(const QRect&)>& placed)
    {
        std::optional<QRect> last;
        waitUntil(
            [&] {
                last = panel();
                return last && placed(*last);
            },
            m_patience);
        return last;
    }

private:
    std::chrono::milliseconds m_patience;
};
