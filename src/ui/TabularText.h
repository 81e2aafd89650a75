#pragma once

#include <QFontMetricsF>
#include <QPointF>
#include <QString>

class QPainter;

// Text whose digits all take the width of the widest digit, so that a changing number
// keeps its width whether or not the font's own digits are tabular.
namespace TabularText {

qreal width(const QString& text, const QFontMetricsF& metrics);
// Draws `text` with its baseline starting at `origin`, in the painter's font.
void draw(QPainter& painter, const QPointF& origin, const QString& text);

}  // namespace TabularText
