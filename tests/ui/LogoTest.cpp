// The status mark: exact size, diamonds where they were designed (bottom-left origin,
// flipped for Qt), gaps between them empty, sharp at any pixel ratio, and the installed
// symbolic icon drawing the same shapes.

#include "AppDelegate.h"
#include "Logo.h"
#include "VellumIdentity.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

constexpr double largeScale = 40;  // device pixels per logical pixel of the mark

QImage renderedLarge()
{
    const QSize size(qCeil(Logo::width * largeScale), qCeil(Logo::height * largeScale));
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    Logo::paint(painter, QRectF(0, 0, Logo::width * largeScale, Logo::height * largeScale), Qt::black);
    return image;
}

// Opacity at a point given in the mark's logical coordinates (top-left origin).
int alphaAt(const QImage& image, QPointF logical)
{
    return qAlpha(image.pixel(QPointF(logical * largeScale).toPoint()));
}

// A point in the mark's design coordinates (origin bottom left, y upwards).
QPointF designed(double x, double yUp)
{
    return {x, Logo::height - yUp};
}

}  // namespace

TEST(Logo, HasTheDesignedSize)
{
    EXPECT_DOUBLE_EQ(Logo::width, 23.619047619047617);
    EXPECT_DOUBLE_EQ(Logo::height, 16.0);
    EXPECT_DOUBLE_EQ(Logo::cornerDistance, 2.9714285714285715);
    EXPECT_EQ(Logo::size(), QSizeF(23.619047619047617, 16.0));
}

TEST(Logo, CornersLieWhereTheyWereDesigned)
{
    // Right, top, left and bottom corners in the design's y-up coordinates.
    struct Diamond {
        QPointF grid;
        QPointF right, top, left, bottom;
    };
    const Diamond diamonds[] = {
        {{0, 1}, {7.161905, 11.809524}, {4.190476, 14.780952}, {1.219048, 11.809524}, {4.190476, 8.838095}},
        {{1, 1}, {14.780952, 11.809524}, {11.809524, 14.780952}, {8.838095, 11.809524}, {11.809524, 8.838095}},
        {{2, 1}, {22.4, 11.809524}, {19.428571, 14.780952}, {16.457143, 11.809524}, {19.428571, 8.838095}},
        {{1, 0}, {14.780952, 4.190476}, {11.809524, 7.161905}, {8.838095, 4.190476}, {11.809524, 1.219048}},
    };
    for (const Diamond& d : diamonds) {
        SCOPED_TRACE(testing::Message() << "diamond " << d.grid.x() << "," << d.grid.y());
        const auto corners = Logo::corners(d.grid);
        const QPointF expected[] = {designed(d.right.x(), d.right.y()), designed(d.top.x(), d.top.y()),
            designed(d.left.x(), d.left.y()), designed(d.bottom.x(), d.bottom.y())};
        for (std::size_t i = 0; i < corners.size(); ++i) {
            EXPECT_NEAR(corners[i].x(), expected[i].x(), 1e-6);
            EXPECT_NEAR(corners[i].y(), expected[i].y(), 1e-6);
        }
    }
}

TEST(Logo, DrawsFourSeparateDiamondsAtLargeScale)
{
    const QImage image = renderedLarge();
    EXPECT_EQ(image.size(), QSize(945, 640));  // 23.62 × 16 at 40 device pixels per logical pixel

    const double inside = 0.1;  // logical pixels inside a corner
    for (const QPointF& grid : Logo::gridCentres) {
        SCOPED_TRACE(testing::Message() << "diamond " << grid.x() << "," << grid.y());
        const QPointF c = Logo::centre(grid);
        EXPECT_EQ(alphaAt(image, c), 255);
        for (const QPointF& corner : Logo::corners(grid)) {
            const QPointF towardsCentre = corner + (c - corner) * (inside / Logo::cornerDistance);
            const QPointF beyond = corner - (c - corner) * (inside / Logo::cornerDistance);
            EXPECT_EQ(alphaAt(image, towardsCentre), 255);
            EXPECT_EQ(alphaAt(image, beyond), 0);
        }
    }
    // The gaps: between neighbours in the row (1.68 apart), below the row's bottom corners
    // and above the lower diamond's top corner, and the margins.
    const QPointF empty[] = {
        designed(7.99, 11.809524), designed(15.61, 11.809524),    // between the row's diamonds
        designed(11.809524, 7.99), designed(4.190476, 4.190476),  // below the middle one, left of the lower one
        designed(19.428571, 4.190476), designed(0.6, 8), designed(23.0, 8),  // right of the lower one, side margins
        designed(11.809524, 15.4), designed(11.809524, 0.6),                 // top and bottom margins
    };
    for (const QPointF& point : empty)
        EXPECT_EQ(alphaAt(image, point), 0) << point.x() << "," << point.y();
}

TEST(Logo, IconIsSharpAtAnyPixelRatioAndNamedForTheTheme)
{
    const QIcon& icon = AppDelegate::statusMark();
    EXPECT_EQ(&icon, &AppDelegate::statusMark());  // drawn once, shared
    EXPECT_EQ(icon.name(), VellumIdentity::iconName);
    EXPECT_EQ(AppDelegate::logoDescription, QStringLiteral("Vellum"));
    for (const qreal ratio : {1.0, 2.0, 3.0}) {
        SCOPED_TRACE(ratio);
        const QPixmap pixmap = icon.pixmap(QSize(24, 16), ratio);
        EXPECT_EQ(pixmap.devicePixelRatio(), ratio);
        EXPECT_EQ(pixmap.size(), QSize(24, 16) * ratio);
        const QImage image = pixmap.toImage();
        // The middle diamond's centre is drawn, the gap between the row's first two is not.
        EXPECT_EQ(qAlpha(image.pixel(QPointF(QPointF(11.8, 4.19) * ratio).toPoint())), 255);
        EXPECT_EQ(qAlpha(image.pixel(QPointF(QPointF(8.0, 4.19) * ratio).toPoint())), 0);
    }
}

TEST(Logo, SymbolicIconDrawsTheSameDiamonds)
{
    QFile file(QStringLiteral(VELLUM_SOURCE_DIR "/resources/icons/hicolor/scalable/apps/vellum-symbolic.svg"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString svg = QString::fromUtf8(file.readAll());
    // A square canvas with the mark centred on it: hosts that load the file by its size
    // mishandle one much wider than tall.
    EXPECT_TRUE(svg.contains(
        QStringLiteral("width=\"23.619048\" height=\"23.619048\" viewBox=\"0 -3.809524 23.619048 23.619048\"")));
    // The pixmaps' colours and outline, so hosts draw the same mark from the file.
    EXPECT_TRUE(svg.contains(QStringLiteral("fill=\"%1\"").arg(Logo::iconFill.name())));
    EXPECT_TRUE(svg.contains(QStringLiteral("stroke=\"%1\"").arg(Logo::iconOutline.name())));
    EXPECT_TRUE(svg.contains(QStringLiteral("stroke-width=\"%1\"").arg(Logo::iconOutlineWidth)));
    EXPECT_TRUE(svg.contains(QStringLiteral("stroke-linejoin=\"round\"")));

    QList<QPointF> points;
    const QRegularExpression pair(QStringLiteral("[ML]([0-9.]+) ([0-9.]+)"));
    for (auto match = pair.globalMatch(svg); match.hasNext();) {
        const auto m = match.next();
        points.push_back({m.captured(1).toDouble(), m.captured(2).toDouble()});
    }
    ASSERT_EQ(points.size(), 16);
    int i = 0;
    for (const QPointF& grid : Logo::gridCentres) {
        for (const QPointF& corner : Logo::corners(grid)) {
            EXPECT_NEAR(points[i].x(), corner.x(), 1e-5);
            EXPECT_NEAR(points[i].y(), corner.y(), 1e-5);
            ++i;
        }
    }
}
