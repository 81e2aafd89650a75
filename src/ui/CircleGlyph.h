#pragma once

#include <QPainterPath>
#include <QRectF>
#include <QString>

class QPainter;

// A 12-point semibold white symbol on a 28-point circle of black at 0.35 opacity, with a
// 1-point ring of white at 0.12 inside the circle's edge. It takes clicks on the circle
// only; the button holding it gives the action, tooltip and accessible name.
class CircleGlyph {
public:
    static constexpr qreal side = 28;
    static constexpr qreal symbolSize = 12;

    explicit CircleGlyph(QString system);

    const QString& system() const { return m_system; }

    // Draws the glyph centred in `frame` (side × side).
    void paint(QPainter& painter, const QRectF& frame) const;
    // Whether `point` lies on the circle inscribed in `frame`.
    static bool contains(const QRectF& frame, const QPointF& point);

private:
    QString m_system;
    QPainterPath m_symbol;  // centred on (0, 0)
};
