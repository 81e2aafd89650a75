/*
 * Draws a symbol on a ringed dark disc and tests whether a point hits that disc.
 */
#include "CircleGlyph.h"

#include "Symbols.h"

#include <QPainter>

// m_system is declared before m_symbol, so it already holds the moved name when the glyph is built
// from it.
CircleGlyph::CircleGlyph(QString system)
    : m_system(std::move(system))
    , m_symbol(Symbols::glyph(m_system, symbolSize, QFont::DemiBold))
{
}

void CircleGlyph::paint(QPainter& painter, const QRectF& frame) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgbF(0, 0, 0, 0.35f));
    painter.drawEllipse(frame);
    // The ring's outer edge lies on the circle: its centre line is inset by half its width.
    QPen ring(QColor::fromRgbF(1, 1, 1, 0.12f), 1, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    ring.setMiterLimit(10);
    painter.setPen(ring);
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(frame.adjusted(0.5, 0.5, -0.5, -0.5));
    // The symbol's outline is centred on (0, 0), so moving the origin is enough to centre it.
    painter.translate(frame.center());
    painter.fillPath(m_symbol, Qt::white);
    painter.restore();
}

bool CircleGlyph::contains(const QRectF& frame, const QPointF& point)
{
    const QPointF d = point - frame.center();
    // In a 28-point frame r is 14: an offset of (10, 10) gives 200 > 196 and misses, (10, 9) gives
    // 181 and hits.
    const qreal r = std::min(frame.width(), frame.height()) / 2;
    return d.x() * d.x() + d.y() * d.y() <= r * r;
}
