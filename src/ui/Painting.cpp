#include "Painting.h"

#include <QApplication>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace Painting {

QPainterPath continuousRoundedRect(const QRectF& rect, qreal radius)
{
    // One corner in units of the radius, as (distance back along the edge we arrive on,
    // distance along the edge we leave on), measured from the corner point: a line to the
    // start of the curve, then three cubic segments (two control points and an end each).
    static constexpr qreal extent = 1.52866483;
    static constexpr std::array<std::array<qreal, 2>, 9> curve{{
        {1.08849323, 0}, {0.86840689, 0}, {0.63149399, 0.07491100},
        {0.37282392, 0.16905899}, {0.16905899, 0.37282392}, {0.07491100, 0.63149399},
        {0, 0.86840689}, {0, 1.08849323}, {0, extent},
    }};
    const qreal r = std::clamp(radius, qreal(0), std::min(rect.width(), rect.height()) / 2 / extent);
    QPainterPath path;
    if (r <= 0) {
        path.addRect(rect);
        return path;
    }
    // Corners clockwise from the top right: the corner point, the direction of the edge
    // arriving at it and of the edge leaving it.
    struct Corner {
        QPointF point, arriving, leaving;
    };
    const std::array<Corner, 4> corners{{
        {rect.topRight(), {1, 0}, {0, 1}},
        {rect.bottomRight(), {0, 1}, {-1, 0}},
        {rect.bottomLeft(), {-1, 0}, {0, -1}},
        {rect.topLeft(), {0, -1}, {1, 0}},
    }};
    for (std::size_t c = 0; c < corners.size(); ++c) {
        const Corner& corner = corners[c];
        auto at = [&](qreal back, qreal on) { return corner.point - corner.arriving * back * r + corner.leaving * on * r; };
        if (c == 0)
            path.moveTo(at(extent, 0));
        else
            path.lineTo(at(extent, 0));
        for (std::size_t i = 0; i < curve.size(); i += 3)
            path.cubicTo(at(curve[i][0], curve[i][1]), at(curve[i + 1][0], curve[i + 1][1]),
                         at(curve[i + 2][0], curve[i + 2][1]));
    }
    path.closeSubpath();
    return path;
}

QFont interfaceFont(qreal pixelSize, QFont::Weight weight)
{
    QFont font = QApplication::font();
    font.setPixelSize(std::max(1, int(std::lround(pixelSize))));
    font.setWeight(weight);
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

QPalette darkPalette()
{
    QPalette palette;
    const QColor window(0x2a, 0x2b, 0x30);
    const QColor base(0x1e, 0x1f, 0x23);
    const QColor text(0xf2, 0xf2, 0xf2);
    const QColor dimText(0x8c, 0x8c, 0x90);
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::AlternateBase, window);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, window);
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::ToolTipBase, base);
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::PlaceholderText, dimText);
    palette.setColor(QPalette::Highlight, QColor(0x3d, 0x7e, 0xf0));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Light, window.lighter(140));
    palette.setColor(QPalette::Midlight, window.lighter(120));
    palette.setColor(QPalette::Mid, window.darker(120));
    palette.setColor(QPalette::Dark, window.darker(150));
    palette.setColor(QPalette::Shadow, Qt::black);
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, dimText);
    return palette;
}

qreal pixelRatio(const QPainter& painter)
{
    // While a widget is rendered into an image, the painter's device is still the widget;
    // the engine's device is the image actually drawn on.
    if (const QPaintEngine* engine = painter.paintEngine(); engine != nullptr && engine->paintDevice() != nullptr)
        return engine->paintDevice()->devicePixelRatioF();
    return painter.device() != nullptr ? painter.device()->devicePixelRatioF() : 1.0;
}

namespace {

// The blur is a Gaussian of standard deviation radius / 2, approximated by three box
// blurs whose widths are chosen to give the same variance.
qreal deviceSigma(const Shadow& shadow, qreal ratio)
{
    return std::max(qreal(0), shadow.radius) / 2 * ratio;
}

std::array<int, 3> boxRadii(qreal sigma)
{
    const qreal ideal = std::sqrt(12 * sigma * sigma / 3 + 1);
    int lower = int(std::floor(ideal));
    if (lower % 2 == 0)
        --lower;
    const int upper = lower + 2;
    const qreal m = std::round((12 * sigma * sigma - 3.0 * lower * lower - 4.0 * 3 * lower - 3 * 3) / (-4.0 * lower - 4));
    std::array<int, 3> radii{};
    for (int i = 0; i < 3; ++i)
        radii[i] = ((i < m ? lower : upper) - 1) / 2;
    return radii;
}

// One box blur pass along rows (stride 1) or columns, from `in` to `out`.
void boxPass(const std::vector<int>& in, std::vector<int>& out, int width, int height, int radius, bool horizontal)
{
    const int lines = horizontal ? height : width;
    const int length = horizontal ? width : height;
    const int step = horizontal ? 1 : width;
    const int span = 2 * radius + 1;
    for (int line = 0; line < lines; ++line) {
        const int start = horizontal ? line * width : line;
        int sum = 0;
        for (int i = -radius; i <= radius; ++i)
            if (i >= 0 && i < length)
                sum += in[start + i * step];
        for (int i = 0; i < length; ++i) {
            out[start + i * step] = (sum + span / 2) / span;
            const int leaving = i - radius;
            const int entering = i + radius + 1;
            if (leaving >= 0)
                sum -= in[start + leaving * step];
            if (entering < length)
                sum += in[start + entering * step];
        }
    }
}

}  // namespace

int shadowMargin(const Shadow& shadow, qreal ratio)
{
    return int(std::ceil(3 * deviceSigma(shadow, ratio))) + 1;
}

QImage transparentImage(QSizeF logicalSize, qreal ratio)
{
    const QSize pixels(std::max(1, int(std::ceil(logicalSize.width() * ratio))),
                       std::max(1, int(std::ceil(logicalSize.height() * ratio))));
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    return image;
}

QImage blurredShadow(const QImage& source, const Shadow& shadow)
{
    const qreal ratio = source.devicePixelRatio();
    const int margin = shadowMargin(shadow, ratio);
    const int width = source.width() + 2 * margin;
    const int height = source.height() + 2 * margin;

    const QImage alpha = source.convertToFormat(QImage::Format_Alpha8);
    std::vector<int> a(std::size_t(width) * height, 0);
    std::vector<int> b(a.size(), 0);
    for (int y = 0; y < source.height(); ++y) {
        const uchar* line = alpha.constScanLine(y);
        for (int x = 0; x < source.width(); ++x)
            a[std::size_t(y + margin) * width + x + margin] = line[x];
    }
    for (const int radius : boxRadii(deviceSigma(shadow, ratio))) {
        if (radius <= 0)
            continue;
        boxPass(a, b, width, height, radius, true);
        boxPass(b, a, width, height, radius, false);
    }

    QImage result(width, height, QImage::Format_ARGB32_Premultiplied);
    result.setDevicePixelRatio(ratio);
    const QColor colour = shadow.color;
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(result.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const int coverage = std::clamp(a[std::size_t(y) * width + x], 0, 255) * colour.alpha() / 255;
            line[x] = qPremultiply(qRgba(colour.red(), colour.green(), colour.blue(), coverage));
        }
    }
    return result;
}

bool CachedShadow::needs(const QRectF& area, qreal ratio) const
{
    return m_image.isNull() || area != m_area || !qFuzzyCompare(m_image.devicePixelRatio(), ratio);
}

void CachedShadow::store(QImage source, const QRectF& area)
{
    m_image = blurredShadow(source, m_shadow);
    m_area = area;
}

void CachedShadow::paintImage(QPainter& painter, const QRectF& area) const
{
    const qreal margin = shadowMargin(m_shadow, m_image.devicePixelRatio()) / m_image.devicePixelRatio();
    painter.drawImage(area.topLeft() - QPointF(margin, margin) + m_shadow.offset, m_image);
}

}  // namespace Painting
