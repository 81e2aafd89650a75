/*
 * Computes the panel's corner purely from its arguments: x is clamped to the available area, while
 * y flips above only if that helps, staying below the button when neither side fits.
 */
#include "PanelPlacement.h"

#include <algorithm>

namespace PanelPlacement {

QPointF origin(const QRectF& anchor, const QRectF& available, double side)
{
    const double leftClamped = std::max(anchor.center().x() - side / 2, available.left() + sideMargin);
    const double x = std::min(available.right() - side - sideMargin, leftClamped);

    const double below = anchor.bottom() + gapToButton;
    const double above = anchor.top() - gapToButton - side;
    const bool fitsBelow = below + side <= available.bottom();
    const bool fitsAbove = above >= available.top();
    return {x, !fitsBelow && fitsAbove ? above : below};
}

}  // namespace PanelPlacement
