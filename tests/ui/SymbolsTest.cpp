// The player's vector glyphs: known names, sizes that follow the point size, clean outlines.

#include "Symbols.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

const QStringView names[] = {
    u"shuffle", u"backward.fill", u"play.fill", u"pause.fill",
    u"forward.fill", u"repeat", u"repeat.1", u"arrow.up.forward", u"music.note",
};

// Glyphs drawn with lines whose width follows the weight.
const QStringView strokedNames[] = {u"shuffle", u"repeat", u"repeat.1", u"arrow.up.forward", u"music.note"};

constexpr int imageSize = 64;

// The glyph filled with `rule` into a transparent image, centred, antialiased.
QImage rendered(const QPainterPath& glyph, Qt::FillRule rule)
{
    QImage image(imageSize, imageSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainterPath path = glyph;
    path.setFillRule(rule);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(imageSize / 2.0, imageSize / 2.0);
    painter.fillPath(path, Qt::black);
    return image;
}

// Covered area in square pixels.
double inkArea(const QImage& image)
{
    double sum = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            sum += qAlpha(image.pixel(x, y)) / 255.0;
    }
    return sum;
}

double inkArea(QStringView name, QFont::Weight weight)
{
    return inkArea(rendered(Symbols::glyph(name, 40, weight), Qt::WindingFill));
}

TEST(SymbolsTest, KnowsExactlyItsNames)
{
    for (const QStringView name : names)
        EXPECT_TRUE(Symbols::contains(name)) << name.toString().toStdString();
    for (const QStringView name : {u"", u"play", u"Play.fill", u"play.fill ", u"play.fill.circle", u"forward"})
        EXPECT_FALSE(Symbols::contains(name)) << name.toString().toStdString();
}

TEST(SymbolsTest, GlyphsAreCentredAndScaleWithThePointSize)
{
    for (const QStringView name : names) {
        SCOPED_TRACE(name.toString().toStdString());
        for (const qreal size : {12.0, 15.0, 19.0, 28.0}) {
            const QRectF box = Symbols::glyph(name, size, QFont::Normal).boundingRect();
            const QRectF doubled = Symbols::glyph(name, 2 * size, QFont::Normal).boundingRect();
            ASSERT_FALSE(box.isEmpty()) << size;
            EXPECT_LT(std::abs(box.center().x()), 0.5) << size;
            EXPECT_LT(std::abs(box.center().y()), 0.5) << size;
            EXPECT_NEAR(doubled.width(), 2 * box.width(), 0.02 * doubled.width()) << size;
            EXPECT_NEAR(doubled.height(), 2 * box.height(), 0.02 * doubled.height()) << size;
            // About as tall as a capital letter at that size, never wider than a wide letter pair.
            EXPECT_GE(box.height(), 0.55 * size) << size;
            EXPECT_LE(box.height(), 0.9 * size) << size;
            EXPECT_LE(box.width(), 1.25 * size) << size;
        }
    }
}

// Overlapping pieces merged and no hole wound the wrong way: both fill rules give the same
// coverage.
TEST(SymbolsTest, OutlinesFillTheSameUnderEitherRule)
{
    for (const QStringView name : names) {
        for (const QFont::Weight weight : {QFont::Light, QFont::Normal, QFont::Black}) {
            const QPainterPath glyph = Symbols::glyph(name, 40, weight);
            EXPECT_EQ(rendered(glyph, Qt::WindingFill), rendered(glyph, Qt::OddEvenFill))
                << name.toString().toStdString() << " at weight " << weight;
        }
    }
}

TEST(SymbolsTest, HeavierWeightsDrawThickerLines)
{
    for (const QStringView name : strokedNames) {
        SCOPED_TRACE(name.toString().toStdString());
        const double light = inkArea(name, QFont::Light);
        const double normal = inkArea(name, QFont::Normal);
        const double bold = inkArea(name, QFont::Bold);
        EXPECT_GT(normal, light * 1.05);
        EXPECT_GT(bold, normal * 1.1);
        // Weights outside QFont's range draw like the nearest end of it.
        EXPECT_EQ(inkArea(name, QFont::Weight(1000)), inkArea(name, QFont::Black));
        EXPECT_EQ(inkArea(name, QFont::Weight(1)), inkArea(name, QFont::Thin));
    }
}

// The "1" sits inside the loop, clear of it: the loop is the plain repeat glyph untouched,
// and the middle, empty in that glyph, is inked.
TEST(SymbolsTest, RepeatOneIsTheRepeatLoopWithAFigureInItsMiddle)
{
    for (const QFont::Weight weight : {QFont::Normal, QFont::DemiBold}) {
        const QImage loop = rendered(Symbols::glyph(u"repeat", 40, weight), Qt::WindingFill);
        const QImage one = rendered(Symbols::glyph(u"repeat.1", 40, weight), Qt::WindingFill);
        EXPECT_EQ(Symbols::glyph(u"repeat.1", 40, weight).boundingRect(), Symbols::glyph(u"repeat", 40, weight).boundingRect());
        int added = 0;
        for (int y = 0; y < imageSize; ++y) {
            for (int x = 0; x < imageSize; ++x) {
                // A few levels of difference: the merged outline is flattened on its own.
                ASSERT_GE(qAlpha(one.pixel(x, y)) + 3, qAlpha(loop.pixel(x, y))) << x << "," << y;
                added += qAlpha(one.pixel(x, y)) > qAlpha(loop.pixel(x, y)) + 3 ? 1 : 0;
            }
        }
        EXPECT_EQ(qAlpha(loop.pixel(imageSize / 2, imageSize / 2)), 0) << weight;
        EXPECT_EQ(qAlpha(one.pixel(imageSize / 2 + 1, imageSize / 2)), 255) << weight;
        EXPECT_GT(added, 20) << weight;
    }
}

TEST(SymbolsTest, UnknownNamesAndUnusableSizesGiveNothing)
{
    EXPECT_TRUE(Symbols::glyph(u"", 15, QFont::Normal).isEmpty());
    EXPECT_TRUE(Symbols::glyph(u"play", 15, QFont::Normal).isEmpty());
    EXPECT_TRUE(Symbols::glyph(u"PAUSE.FILL", 15, QFont::Normal).isEmpty());
    const qreal unusable[] = {0, -0.0, -15, std::numeric_limits<qreal>::quiet_NaN(),
                              std::numeric_limits<qreal>::infinity(), -std::numeric_limits<qreal>::infinity()};
    for (const QStringView name : names) {
        for (const qreal size : unusable)
            EXPECT_TRUE(Symbols::glyph(name, size, QFont::Normal).isEmpty()) << name.toString().toStdString() << size;
    }
}

}  // namespace
