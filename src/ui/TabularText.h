#pragma once

#include <QFont>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QHash>
#include <QPointF>
#include <QRawFont>
#include <QString>

class QPainter;

// Text whose digits all take the width of the widest digit, so that a changing number
// keeps its width whether or not the font's own digits are tabular.
//
// Made once for a font: each character's glyph is looked up on first use and kept, so
// drawing a time that changes every second shapes no text.
class TabularText {
public:
    explicit TabularText(const QFont& font);

    const QFont& font() const { return m_font; }
    const QFontMetricsF& metrics() const { return m_metrics; }

    qreal width(QStringView text) const;
    // Draws `text` with its baseline starting at `origin`, in this font whatever the painter's.
    void draw(QPainter& painter, const QPointF& origin, QStringView text) const;

private:
    struct Glyph {
        quint32 index;  // 0 when the font lacks the character: another font draws it, as in plain text
        qreal advance;  // the character's own
    };
    const Glyph& glyph(QChar c) const;
    qreal cellWidth(QChar c) const { return c.isDigit() ? m_cell : glyph(c).advance; }

    QFont m_font;
    QFontMetricsF m_metrics;
    qreal m_cell;
    QRawFont m_rawFont;
    mutable QHash<char16_t, Glyph> m_glyphs;
};
