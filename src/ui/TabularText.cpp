#include "TabularText.h"

#include <QPainter>

#include <algorithm>

namespace {

qreal digitCell(const QFontMetricsF& metrics)
{
    qreal widest = 0;
    for (char16_t digit = u'0'; digit <= u'9'; ++digit)
        widest = std::max(widest, metrics.horizontalAdvance(QChar(digit)));
    return widest;
}

}  // namespace

TabularText::TabularText(const QFont& font)
    : m_font(font)
    , m_metrics(font)
    , m_cell(digitCell(m_metrics))
    , m_rawFont(QRawFont::fromFont(font))
{
}

qreal TabularText::width(QStringView text) const
{
    qreal total = 0;
    for (const QChar c : text)
        total += cellWidth(c);
    return total;
}

const TabularText::Glyph& TabularText::glyph(QChar c) const
{
    const auto found = m_glyphs.constFind(c.unicode());
    if (found != m_glyphs.cend())
        return *found;
    Glyph glyph{0, m_metrics.horizontalAdvance(c)};
    const QList<quint32> indexes = m_rawFont.glyphIndexesForString(QString(c));
    if (indexes.size() == 1)
        glyph.index = indexes.front();
    return *m_glyphs.insert(c.unicode(), glyph);
}

void TabularText::draw(QPainter& painter, const QPointF& origin, QStringView text) const
{
    painter.setFont(m_font);
    // The characters the font has go out in one run; any other is drawn as plain text.
    QList<quint32> indexes;
    QList<QPointF> positions;
    indexes.reserve(text.size());
    positions.reserve(text.size());
    qreal x = origin.x();
    for (const QChar c : text) {
        const Glyph& shape = glyph(c);
        const QPointF at(c.isDigit() ? x + (m_cell - shape.advance) / 2 : x, origin.y());
        if (shape.index != 0) {
            indexes.append(shape.index);
            positions.append(at);
        } else {
            painter.drawText(at, QString(c));
        }
        x += cellWidth(c);
    }
    if (indexes.isEmpty())
        return;
    QGlyphRun run;
    run.setRawFont(m_rawFont);
    run.setGlyphIndexes(indexes);
    run.setPositions(positions);
    painter.drawGlyphRun(QPointF(0, 0), run);
}
