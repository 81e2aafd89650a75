#include "Painting.h"

#include <QApplication>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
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

// One box blur pass along rows (stride 1) or columns, from `in` to `out`. Each output is a
// rounded average of coverages, so it fits a byte again.
void boxPass(const std::vector<uchar>& in, std::vector<uchar>& out, int width, int height, int radius, bool horizontal)
{
    const int lines = horizontal ? height : width;
    const int length = horizontal ? width : height;
    const std::size_t step = horizontal ? 1 : std::size_t(width);
    const int span = 2 * radius + 1;
    // Division by the span as a multiplication, exact for sums of bytes while the span stays
    // under 4096 (a blur of hundreds of pixels; shadows here span a few).
    const std::uint64_t reciprocal = ((std::uint64_t(1) << 32) + span - 1) / span;
    for (int line = 0; line < lines; ++line) {
        const uchar* from = in.data() + (horizontal ? std::size_t(line) * width : std::size_t(line));
        uchar* to = out.data() + (horizontal ? std::size_t(line) * width : std::size_t(line));
        int sum = 0;
        for (int i = 0; i <= radius && i < length; ++i)
            sum += from[i * step];
        for (int i = 0; i < length; ++i) {
            to[i * step] = uchar((std::uint64_t(sum + span / 2) * reciprocal) >> 32);
            const int leaving = i - radius;
            const int entering = i + radius + 1;
            if (leaving >= 0)
                sum -= from[leaving * step];
            if (entering < length)
                sum += from[entering * step];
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
    // Coverage stays a byte through every pass: the buffers are small and the blur of a
    // line of text takes a fraction of a millisecond.
    std::vector<uchar> a(std::size_t(width) * height, 0);
    std::vector<uchar> b(a.size(), 0);
    for (int y = 0; y < source.height(); ++y)
        std::copy_n(alpha.constScanLine(y), source.width(), a.data() + std::size_t(y + margin) * width + margin);
    for (const int radius : boxRadii(deviceSigma(shadow, ratio))) {
        if (radius <= 0)
            continue;
        boxPass(a, b, width, height, radius, true);
        boxPass(b, a, width, height, radius, false);
    }

    // The shadow's colour at each coverage, premultiplied.
    std::array<QRgb, 256> shade{};
    const QRgb colour = shadow.color.rgb();
    const int opacity = shadow.color.alpha();
    for (int coverage = 0; coverage < 256; ++coverage)
        shade[coverage] = qPremultiply(qRgba(qRed(colour), qGreen(colour), qBlue(colour), coverage * opacity / 255));
    QImage result(width, height, QImage::Format_ARGB32_Premultiplied);
    result.setDevicePixelRatio(ratio);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(result.scanLine(y));
        const uchar* coverage = a.data() + std::size_t(y) * width;
        for (int x = 0; x < width; ++x)
            line[x] = shade[coverage[x]];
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
