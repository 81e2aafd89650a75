#include "Painting.h"
#include "TabularText.h"

#include <QPainter>

#include <gtest/gtest.h>

namespace {

// The same text laid out as plain text, one character at a time in its cell: what the
// kept glyphs must reproduce pixel for pixel.
QImage drawnAsPlainText(const QString& text, const QFont& font, qreal ratio, const QPointF& origin)
{
    QImage image = Painting::transparentImage(QSizeF(260, 24), ratio);
    image.fill(QColor(40, 60, 90));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(font);
    painter.setPen(QColor::fromRgbF(1, 1, 1, 0.7f));
    const QFontMetricsF metrics(font);
    qreal cell = 0;
    for (char16_t digit = u'0'; digit <= u'9'; ++digit)
        cell = std::max(cell, metrics.horizontalAdvance(QChar(digit)));
    qreal x = origin.x();
    for (const QChar c : text) {
        const qreal advance = metrics.horizontalAdvance(c);
        painter.drawText(QPointF(c.isDigit() ? x + (cell - advance) / 2 : x, origin.y()), QString(c));
        x += c.isDigit() ? cell : advance;
    }
    return image;
}

QImage drawnWithKeptGlyphs(const QString& text, const TabularText& tabular, qreal ratio, const QPointF& origin)
{
    QImage image = Painting::transparentImage(QSizeF(260, 24), ratio);
    image.fill(QColor(40, 60, 90));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QColor::fromRgbF(1, 1, 1, 0.7f));
    tabular.draw(painter, origin, text);
    return image;
}

TEST(TabularText, KeptGlyphsDrawExactlyWhatPlainTextDraws)
{
    const QFont font = Painting::interfaceFont(10, QFont::Medium);
    const TabularText tabular(font);
    // Times as the bar shows them, the longest it can, and a character the font lacks.
    for (const QString& text : {QStringLiteral("0:00"), QStringLiteral("12:34"), QStringLiteral("153722867280:54"),
             QStringLiteral("1:0\u4E2D")}) {
        for (const qreal ratio : {1.0, 1.25, 2.0}) {
            for (const QPointF origin : {QPointF(8, 16), QPointF(8.5, 16.3)}) {
                SCOPED_TRACE(
                    text.toStdString() + " at ratio " + std::to_string(ratio) + ", x " + std::to_string(origin.x()));
                EXPECT_EQ(drawnWithKeptGlyphs(text, tabular, ratio, origin),
                    drawnAsPlainText(text, font, ratio, origin));
                // Twice: the glyphs kept from the first drawing draw the same.
                EXPECT_EQ(drawnWithKeptGlyphs(text, tabular, ratio, origin),
                    drawnAsPlainText(text, font, ratio, origin));
            }
        }
    }
}

TEST(TabularText, DigitsTakeTheWidestDigitsCell)
{
    const TabularText tabular(Painting::interfaceFont(10, QFont::Medium));
    EXPECT_DOUBLE_EQ(tabular.width(u"1:11"), tabular.width(u"0:00"));
    EXPECT_DOUBLE_EQ(tabular.width(u"10:00") - tabular.width(u"0:00"), tabular.width(u"0"));
    EXPECT_DOUBLE_EQ(tabular.width(u""), 0);
}

}  // namespace
