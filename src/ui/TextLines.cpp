#include "TextLines.h"

#include "TextLimits.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextBoundaryFinder>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace TextLines {

QString visiblePart(const QString& text, qreal width, int lines)
{
    const qsizetype mostClusters = qsizetype(std::max(0.0, std::ceil(width) + 1)) * std::max(0, lines);
    // Searched no further than the texts' cap, so that its cost stays bounded.
    const QString kept = TextLimits::capped(text);
    QTextBoundaryFinder clusters(QTextBoundaryFinder::Grapheme, kept);
    qsizetype end = 0;
    for (qsizetype seen = 0; seen < mostClusters && end < kept.size(); ++seen)
        end = clusters.toNextBoundary();
    if (end == text.size())
        return text;
    return kept.first(end) + QChar(0x2026);
}

QStringList wrap(const QString& text, const QFont& font, qreal width, int maxLines)
{
    QStringList lines;
    if (text.isEmpty())
        return lines;
    QString laidOut = maxLines > 0 ? visiblePart(text, width, maxLines) : text;
    laidOut.replace(QStringLiteral("\r\n"), QString(QChar::LineSeparator));
    laidOut.replace(u'\n', QChar::LineSeparator);
    laidOut.replace(u'\r', QChar::LineSeparator);

    QTextLayout layout(laidOut, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        if (maxLines > 0 && lines.size() == maxLines - 1) {
            // The last line allowed: whatever is left, on one line, elided.
            QString rest = laidOut.mid(line.textStart());
            rest.replace(QChar::LineSeparator, u' ');
            lines << QFontMetricsF(font).elidedText(rest.trimmed(), Qt::ElideRight, width);
            break;
        }
        QString part = laidOut.mid(line.textStart(), line.textLength());
        part.remove(QChar::LineSeparator);
        lines << part.trimmed();
    }
    layout.endLayout();
    return lines;
}

void draw(QPainter& painter, const std::vector<Line>& lines)
{
    for (const Line& line : lines) {
        painter.setFont(line.font);
        painter.setPen(line.colour);
        painter.drawText(line.origin, line.text);
    }
}

}  // namespace TextLines
