#pragma once

#include <QColor>
#include <QFont>
#include <QPointF>
#include <QString>
#include <QStringList>

#include <vector>

class QPainter;

// Plain text broken into the lines it takes at a width, and drawn line by line.
namespace TextLines {

// The lines `text` takes at `width`, broken between words (inside a word only when it is
// wider than the line). With `maxLines` > 0 and more lines than that, the last line
// allowed holds the rest of the text, cut at its end with an ellipsis. Line breaks in
// the text end a line. Empty text gives no lines.
QStringList wrap(const QString& text, const QFont& font, qreal width, int maxLines);

struct Line {
    QString text;
    QFont font;
    QColor colour;
    QPointF origin;  // the start of its baseline
};

void draw(QPainter& painter, const std::vector<Line>& lines);

}  // namespace TextLines
