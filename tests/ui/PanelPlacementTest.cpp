// Where the panel opens for a status button, in Qt's global coordinates.

#include "PanelPlacement.h"
#include "PlayerView.h"

#include <gtest/gtest.h>

namespace {

constexpr double side = PlayerView::side;

// A status button 24 pixels wide and tall, centred at `midX`, its top at `top`.
QRectF button(double midX, double top = 0)
{
    return {midX - 12, top, 24, 24};
}

}  // namespace

TEST(PanelPlacement, CentresUnderTheButtonAndClampsToTheScreen)
{
    struct Case {
        const char* name;
        QRectF anchor;
        QRectF available;
        QPointF origin;
    };
    const Case cases[] = {
        {"centred", button(1000), {0, 24, 1440, 876}, {814, 30}},
        {"near the left edge", button(100), {0, 24, 1440, 876}, {8, 30}},
        {"near the right edge", button(1430), {0, 24, 1440, 876}, {1060, 30}},
        {"narrow screen: the right clamp wins", button(150), {0, 24, 300, 876}, {-80, 30}},
        {"second screen to the right", button(2000), {1440, 0, 1920, 1080}, {1814, 30}},
        {"second screen to the right, near its left edge", button(1500), {1440, 0, 1920, 1080}, {1448, 30}},
        {"second screen below the first, its top bar", button(700, 1080), {0, 1104, 1440, 876}, {514, 1110}},
        {"second screen above the first, its bottom bar", button(700, -24), {0, -1080, 1440, 1056},
            {514, -24 - 6 - side}},
        {"bottom panel: opens above the button", button(1000, 1056), {0, 0, 1440, 1056}, {814, 1056 - 6 - side}},
        {"no room either way: below, as on a top bar", button(1000, 200), {0, 0, 1440, 500}, {814, 230}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QPointF origin = PanelPlacement::origin(c.anchor, c.available, side);
        EXPECT_DOUBLE_EQ(origin.x(), c.origin.x());
        EXPECT_DOUBLE_EQ(origin.y(), c.origin.y());
    }
}
