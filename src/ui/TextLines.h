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

// The part of `text` that can show on `lines` lines of `width` pixels. No line shows more
// grapheme clusters than it is pixels wide (a line break counts as one), so the rest is
// cut before any layout sees it, however long the text; a cut text ends in an ellipsis,
// which stays when the layout elides the last line itself.
QString visiblePart(const QString& text, qreal width, int lines);

// The lines `text` takes at `width`, broken between words (inside a word only when it is
// wider than the line). With `maxLines` > 0 and more lines than that, the last line
// allowed holds the rest of the text, cut at its end with an ellipsis; only the
// visiblePart() of the text is laid out. Line breaks in the text end a line. Empty text
// gives no lines.
QStringList wrap(const QString& text, const QFont& font, qreal width, int maxLines);

struct Line {
    QString text;
    QFont font;
    QColor colour;
    QPointF origin;  // the start of its baseline
};

void draw(QPainter& painter, const std::vector<Line>& lines);

}  // namespace TextLines
