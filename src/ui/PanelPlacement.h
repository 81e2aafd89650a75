#pragma once

#include <QPointF>
#include <QRectF>

// Where the panel opens for a status button: centred under the button, kept 8 pixels
// from the left and right edges of the screen's available area (the left edge first,
// the right edge last, so on a screen too narrow for both the right one wins), its top
// edge 6 pixels below the button. Panels at the bottom of the screen are common here: when
// the panel would reach below the available area and fits above the button, it opens
// above it instead, its bottom edge 6 pixels above the button. Qt's global coordinates.
namespace PanelPlacement {

constexpr double sideMargin = 8;
constexpr double gapToButton = 6;

// The panel's top-left corner.
QPointF origin(const QRectF& anchor, const QRectF& available, double side);

}  // namespace PanelPlacement
