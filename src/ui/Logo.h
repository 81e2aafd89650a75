#pragma once

#include <QColor>
#include <QIcon>
#include <QPointF>
#include <QSizeF>
#include <QString>

#include <array>

class QPainter;
class QRectF;

// Vellum's status mark: four diamonds on a unit grid, three in a row and one below the
// middle one, in a 23.62 × 16 rectangle. Geometry in Qt's coordinates (origin top left,
// y downwards), in logical pixels of the mark's own size.
namespace Logo {

constexpr double halfDiagonal = 0.39;          // grid units, centre to corner
constexpr double margin = 0.16;                // grid units, empty border
constexpr double scale = 16.0 / 2.1;           // logical pixels per grid unit
constexpr double width = (2 + 2 * halfDiagonal + 2 * margin) * scale;   // 23.619047619047617
constexpr double height = (1 + 2 * halfDiagonal + 2 * margin) * scale;  // 16
constexpr double cornerDistance = halfDiagonal * scale;                 // 2.9714285714285715

// The diamonds' centres on the grid (y upwards, as the mark was designed), in drawing order.
constexpr std::array<QPointF, 4> gridCentres{{{0, 1}, {1, 1}, {2, 1}, {1, 0}}};

QSizeF size();
// The centre of a diamond, flipped into top-left coordinates.
QPointF centre(QPointF gridCentre);
// A diamond's corners in drawing order: right, top, left, bottom.
std::array<QPointF, 4> corners(QPointF gridCentre);

// Draws the mark filling `target` (stretched to it; callers keep the aspect ratio).
void paint(QPainter& painter, const QRectF& target, const QColor& color);

// The status icon's colours: a light mark with a dark outline reads on light and dark
// bars alike (the outline on light ones, the fill on dark ones). The installed symbolic
// icon uses the same; panels that tint it recolour the fill and keep the outline.
inline const QColor iconFill = QColor(0xf8, 0xf8, 0xf8);
inline const QColor iconOutline = QColor(0x1a, 0x1a, 0x1a);
constexpr double iconOutlineWidth = 1.0;  // logical pixels of the 16-pixel-high mark, centred on the edge

// Draws the mark as `paint` does, each diamond then stroked with `outline` along its edge
// (round joins, so neighbours' outlines stay apart).
void paintOutlined(QPainter& painter, const QRectF& target, const QColor& fill, const QColor& outline);

// The mark as an icon drawn on demand at any size and pixel ratio, centred, keeping its
// aspect ratio, in the icon's fill and outline colours. Its theme name is Vellum's
// installed symbolic icon (VellumIdentity::iconName).
QIcon icon();

}  // namespace Logo
