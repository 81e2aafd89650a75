// The blurred shadows under the player's texts: where the blur reaches, how much coverage
// it keeps, and the colour it is drawn in.

#include "Painting.h"

#include <QPainter>

#include <gtest/gtest.h>

namespace {

// A source image with opaque white where `opaque` lies, both in device pixels.
QImage silhouette(QSize size, QRect opaque, qreal ratio = 1)
{
    // Made at ratio 1 and given its real ratio only after painting; a painter opened on an image
    // with a higher ratio would scale `opaque` by it.
    QImage image = Painting::transparentImage(QSizeF(size), 1);
    QPainter painter(&image);
    painter.fillRect(opaque, Qt::white);
    painter.end();
    image.setDevicePixelRatio(ratio);
    return image;
}

int alphaAt(const QImage& image, int x, int y)
{
    return qAlpha(image.pixel(x, y));
}

// A blur radius, and the device pixel ratio of the image it is applied to.
struct Spread {
    qreal radius;
    qreal ratio;
};

class ShadowSpread : public testing::TestWithParam<Spread> {};

TEST_P(ShadowSpread, ADotSpreadsEvenlyWithinTheMarginKeepingItsCoverage)
{
    const auto [radius, ratio] = GetParam();
    const Painting::Shadow shadow{QColor(0, 0, 0, 255), radius, {}};
    // The dot is the middle pixel of an odd-sized image, so there is equal room on all sides.
    const QImage dot = silhouette({21, 21}, {10, 10, 1, 1}, ratio);
    const QImage blurred = Painting::blurredShadow(dot, shadow);
    const int margin = Painting::shadowMargin(shadow, ratio);
    // Fatal on a mismatch, because the loops below read pixels at positions worked out from this
    // size.
    ASSERT_EQ(blurred.size(), dot.size() + QSize(2 * margin, 2 * margin));
    EXPECT_EQ(blurred.devicePixelRatio(), ratio);

    // The result is larger by the margin on each side, which moves the dot from 10 to 10 + margin.
    // The mirrored position 2 * centre - x then runs over the same columns as x and never leaves
    // the image.
    const int centre = 10 + margin;
    int total = 0;
    int peak = 0;
    for (int y = 0; y < blurred.height(); ++y) {
        for (int x = 0; x < blurred.width(); ++x) {
            const int alpha = alphaAt(blurred, x, y);
            total += alpha;
            peak = std::max(peak, alpha);
            // Mirror images across the dot's row and column are equal.
            EXPECT_EQ(alpha, alphaAt(blurred, 2 * centre - x, y)) << x << "," << y;
            EXPECT_EQ(alpha, alphaAt(blurred, x, 2 * centre - y)) << x << "," << y;
            // Pixels exactly `margin` away must be clear too, so the blur ends inside the image
            // and isn't cut off at its edge.
            if (std::abs(x - centre) >= margin || std::abs(y - centre) >= margin) {
                EXPECT_EQ(alpha, 0) << "beyond the margin at " << x << "," << y;
            }
        }
    }
    EXPECT_EQ(peak, alphaAt(blurred, centre, centre));
    EXPECT_LT(peak, 255) << "the dot is spread";
    // One opaque pixel holds 255 in all. Spread over many pixels, each rounded to a whole alpha,
    // the sum may lie between 204 and 306.
    EXPECT_NEAR(total, 255, 255 * 0.2) << "the coverage is kept, but for rounding";
}

// Radius 3 is run at ratios 1, 1.5 and 2, so a fractional scale is covered as well.
INSTANTIATE_TEST_SUITE_P(Radii, ShadowSpread,
                         testing::Values(Spread{2, 1}, Spread{3, 1}, Spread{3, 2}, Spread{6, 1}, Spread{3, 1.5}));

TEST(ShadowTest, CoveredAreasTakeTheShadowsColourPremultiplied)
{
    for (const QColor colour : {QColor(0, 0, 0, 128), QColor(200, 100, 50, 128), QColor(10, 240, 90, 255)}) {
        const Painting::Shadow shadow{colour, 3, {0, 1}};
        const QImage blurred = Painting::blurredShadow(silhouette({60, 40}, {0, 0, 60, 40}), shadow);
        const int margin = Painting::shadowMargin(shadow, 1);
        // The source's middle is 20 pixels from the nearest edge, far more than the radius, so
        // coverage there is full and the pixel is the plain shadow colour. For (200, 100, 50) at
        // alpha 128 that is (100, 50, 25) premultiplied.
        EXPECT_EQ(blurred.pixel(margin + 30, margin + 20), qPremultiply(colour.rgba())) << colour.name(QColor::HexArgb).toStdString();
        EXPECT_EQ(blurred.pixel(0, 0), 0u);
    }
}

// With no blur the source's alpha is only scaled by the colour's: 255 becomes 128 and 0 stays 0,
// with no values between at the edges.
TEST(ShadowTest, NoRadiusLeavesTheSilhouetteSharp)
{
    const Painting::Shadow shadow{QColor(0, 0, 0, 128), 0, {}};
    const QImage source = silhouette({8, 8}, {2, 2, 3, 3});
    const QImage blurred = Painting::blurredShadow(source, shadow);
    const int margin = Painting::shadowMargin(shadow, 1);
    for (int y = 0; y < source.height(); ++y)
        for (int x = 0; x < source.width(); ++x)
            EXPECT_EQ(alphaAt(blurred, x + margin, y + margin), qAlpha(source.pixel(x, y)) == 255 ? 128 : 0) << x << "," << y;
}

}  // namespace
