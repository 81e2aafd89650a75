/*
 * Draws the four-diamond mark as vector paths, so pixels are produced only once the target is
 * known. Grid centres go through centre() and corners() to become polygons in the mark's own
 * space, which paintDiamonds() maps onto the target with a painter transform. paint() and
 * paintOutlined() differ only in the pen they hand over. The icon engine fits the mark into the
 * rectangle Qt asks for and draws it with paintOutlined(), so icons and direct drawing share one
 * geometry.
 */
#include "Logo.h"

#include "VellumIdentity.h"

#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace Logo {

QSizeF size()
{
    return {width, height};
}

QPointF centre(QPointF gridCentre)
{
    // The offset of 0.55 grid units keeps the outermost corners clear of the border: grid (0, 1)
    // gives x ≈ 7.62 × 0.55 ≈ 4.19 and yUp ≈ 7.62 × 1.55 ≈ 11.81, flipped to y ≈ 4.19.
    const double x = scale * (margin + (halfDiagonal + gridCentre.x()));
    const double yUp = scale * (margin + (halfDiagonal + gridCentre.y()));
    return {x, height - yUp};
}

std::array<QPointF, 4> corners(QPointF gridCentre)
{
    const QPointF c = centre(gridCentre);
    const double r = cornerDistance;
    // The top corner has the smaller y once flipped.
    return {{{c.x() + r, c.y()}, {c.x(), c.y() - r}, {c.x() - r, c.y()}, {c.x(), c.y() + r}}};
}

namespace {

void paintDiamonds(QPainter& painter, const QRectF& target, const QColor& color, const QPen& pen)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(target.topLeft());
    // The pen is scaled too: an outline 1 wide becomes 2 on a target 32 high.
    painter.scale(target.width() / width, target.height() / height);
    painter.setPen(pen);
    painter.setBrush(color);
    for (const QPointF& grid : gridCentres) {
        const auto points = corners(grid);
        QPainterPath diamond(points[0]);
        for (std::size_t i = 1; i < points.size(); ++i)
            diamond.lineTo(points[i]);
        diamond.closeSubpath();
        painter.drawPath(diamond);
    }
    painter.restore();
}

}  // namespace

void paint(QPainter& painter, const QRectF& target, const QColor& color)
{
    paintDiamonds(painter, target, color, Qt::NoPen);
}

void paintOutlined(QPainter& painter, const QRectF& target, const QColor& fill, const QColor& outline)
{
    // As an SVG stroke: drawn over the fill, half inside the edge and half outside.
    paintDiamonds(painter, target, fill, QPen(outline, iconOutlineWidth, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin));
}

namespace {

QRectF fitted(const QRectF& bounds)
{
    // Bounds of 64 × 64 give about 64 × 43.4, leaving some 10.3 above and below once centred.
    QSizeF fit = size().scaled(bounds.size(), Qt::KeepAspectRatio);
    QRectF rect(QPointF(), fit);
    rect.moveCenter(bounds.center());
    return rect;
}

// Draws the mark on demand, so it is sharp at every size and pixel ratio.
class LogoIconEngine final : public QIconEngine {
public:
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override
    {
        painter->save();
        if (mode == QIcon::Disabled)
            painter->setOpacity(painter->opacity() * 0.4);
        Logo::paintOutlined(*painter, fitted(rect), iconFill, iconOutline);
        painter->restore();
    }

    QPixmap pixmap(const QSize& pixmapSize, QIcon::Mode mode, QIcon::State state) override
    {
        QPixmap result(pixmapSize);
        // A new pixmap's contents are uninitialised, so it must be cleared before drawing.
        result.fill(Qt::transparent);
        QPainter painter(&result);
        paint(&painter, QRect(QPoint(), pixmapSize), mode, state);
        return result;
    }

    QSize actualSize(const QSize& bounds, QIcon::Mode, QIcon::State) override
    {
        return size().scaled(QSizeF(bounds), Qt::KeepAspectRatio).toSize();
    }

    QIconEngine* clone() const override { return new LogoIconEngine; }
    QString key() const override { return QStringLiteral("vellum-logo"); }
    QString iconName() override { return VellumIdentity::iconName; }
};

}  // namespace

QIcon icon()
{
    // QIcon takes ownership of the engine.
    return QIcon(new LogoIconEngine);
}

}  // namespace Logo
