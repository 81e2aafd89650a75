// The status icon reads on light and dark bars: every pixmap the item sends and the
// installed symbolic icon (drawn by gdk-pixbuf's SVG loader, as GTK panels draw it), laid
// over bar colours, show a mark that stands out by at least 3:1. A panel that tints
// symbolic icons still gets its own text colour for the mark.

// Before Qt's headers, whose `signals` keyword would rename a member of GIO's structures.
#include <gdk-pixbuf/gdk-pixbuf.h>

#include "AppDelegate.h"
#include "ContrastRatio.h"
#include "Logo.h"
#include "StatusNotifierItemTypes.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QtEndian>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

const QString symbolicIconFile =
    QStringLiteral(VELLUM_SOURCE_DIR "/resources/icons/hicolor/scalable/apps/vellum-symbolic.svg");

// Light and dark bars: common panel backgrounds, and the extremes.
const QColor lightBars[] = {QColor(0xf5, 0xf5, 0xf5), QColor(0xf6, 0xf5, 0xf4), Qt::white};
const QColor darkBars[] = {Qt::black, QColor(0x2b, 0x2b, 0x2b), QColor(0x3c, 0x3c, 0x3c)};

// The heights panels load a scalable icon at.
constexpr int svgHeights[] = {16, 22, 24, 32, 48};

// Stands out: a third of the mark (pixels at least half covered) differs from the bar by
// at least this much. A light mark outlined in a dark colour has its outline stand out on
// light bars and its fill on dark ones, each well above a third.
constexpr double legibleContrast = 3.0;
constexpr double markShare = 1.0 / 3;

QImage fromNetworkOrder(const StatusIconPixmap& pixmap)
{
    QImage image(pixmap.width, pixmap.height, QImage::Format_ARGB32);
    const auto* in = reinterpret_cast<const uchar*>(pixmap.argb.constData());
    for (int y = 0; y < pixmap.height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < pixmap.width; ++x, in += 4)
            row[x] = qFromBigEndian<quint32>(in);
    }
    return image;
}

// An SVG drawn `height` pixels high by gdk-pixbuf, the loader GTK's icon themes use.
QImage renderedSvg(const QByteArray& svg, int height)
{
    GInputStream* stream = g_memory_input_stream_new_from_data(svg.constData(), svg.size(), nullptr);
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_stream_at_scale(stream, -1, height, TRUE, nullptr, nullptr);
    g_object_unref(stream);
    if (pixbuf == nullptr)
        return {};
    QImage image;
    if (gdk_pixbuf_get_has_alpha(pixbuf) && gdk_pixbuf_get_n_channels(pixbuf) == 4) {
        const QImage view(gdk_pixbuf_get_pixels(pixbuf), gdk_pixbuf_get_width(pixbuf), gdk_pixbuf_get_height(pixbuf),
            gdk_pixbuf_get_rowstride(pixbuf), QImage::Format_RGBA8888);
        image = view.convertToFormat(QImage::Format_ARGB32);  // a copy: the pixels go with the pixbuf
    }
    g_object_unref(pixbuf);
    return image;
}

QByteArray symbolicIcon()
{
    QFile file(symbolicIconFile);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The icon as a GTK panel that tints symbolic icons draws it: GTK wraps the file in a
// style sheet that sets every shape's fill to the panel's text colour.
QByteArray tintedSymbolicIcon(const QColor& text)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n"
           "<svg version=\"1.1\" xmlns=\"http://www.w3.org/2000/svg\" xmlns:xi=\"http://www.w3.org/2001/XInclude\""
           " width=\"23.619048\" height=\"23.619048\">\n"
           "  <style type=\"text/css\">rect,circle,path { fill: "
        + text.name().toLatin1() + " !important; }</style>\n" + "  <xi:include href=\"data:text/xml;base64,"
        + symbolicIcon().toBase64() + "\"/>\n</svg>";
}

QImage over(const QImage& icon, const QColor& bar)
{
    QImage composed(icon.size(), QImage::Format_RGB32);
    composed.fill(bar);
    QPainter painter(&composed);
    painter.drawImage(0, 0, icon);
    return composed;
}

// The contrast a third of the mark reaches against the bar.
double markContrast(const QImage& icon, const QColor& bar)
{
    const QImage composed = over(icon, bar);
    std::vector<double> contrasts;
    for (int y = 0; y < icon.height(); ++y) {
        for (int x = 0; x < icon.width(); ++x) {
            if (qAlpha(icon.pixel(x, y)) >= 128)
                contrasts.push_back(ContrastRatio::between(composed.pixelColor(x, y), bar));
        }
    }
    if (contrasts.empty())
        return 1.0;
    const auto share = contrasts.begin() + qsizetype(double(contrasts.size() - 1) * markShare);
    std::nth_element(contrasts.begin(), share, contrasts.end(), std::greater<>());
    return *share;
}

struct Rendering {
    QString name;
    QImage image;
};

std::vector<Rendering> everythingHostsDraw()
{
    std::vector<Rendering> renderings;
    for (const StatusIconPixmap& pixmap : statusIconPixmaps(AppDelegate::statusMark()))
        renderings.push_back(
            {QStringLiteral("IconPixmap %1x%2").arg(pixmap.width).arg(pixmap.height), fromNetworkOrder(pixmap)});
    for (const int height : svgHeights)
        renderings.push_back({QStringLiteral("icon file at %1 px").arg(height), renderedSvg(symbolicIcon(), height)});
    return renderings;
}

}  // namespace

TEST(StatusIconContrast, ReadsOnLightAndDarkBars)
{
    const std::vector<Rendering> renderings = everythingHostsDraw();
    ASSERT_EQ(renderings.size(), 5 + std::size(svgHeights)) << "a pixmap for each height the item sends";
    for (const Rendering& rendering : renderings) {
        SCOPED_TRACE(rendering.name.toStdString());
        ASSERT_FALSE(rendering.image.isNull()) << "gdk-pixbuf's SVG loader (librsvg2-common) is missing";
        for (const auto* bars : {&lightBars, &darkBars}) {
            for (const QColor& bar : *bars) {
                EXPECT_GE(markContrast(rendering.image, bar), legibleContrast) << "on " << bar.name().toStdString();
            }
        }
    }
}

TEST(StatusIconContrast, PanelsThatTintSymbolicIconsStillTintTheMark)
{
    // A panel's text colour on its own bar: Adwaita's light and dark, and extremes.
    const struct {
        QColor text;
        QColor bar;
    } panels[] = {
        {QColor(0x2e, 0x34, 0x36), QColor(0xf6, 0xf5, 0xf4)},
        {QColor(0xee, 0xee, 0xec), QColor(0x2b, 0x2b, 0x2b)},
        {Qt::black, Qt::white},
        {Qt::white, Qt::black},
    };
    const QPointF middleDiamond = Logo::centre({1, 1});
    for (const auto& panel : panels) {
        for (const int height : svgHeights) {
            SCOPED_TRACE(testing::Message() << "text " << panel.text.name().toStdString() << " at " << height << " px");
            const QImage image = renderedSvg(tintedSymbolicIcon(panel.text), height);
            ASSERT_FALSE(image.isNull());
            // The mark sits centred on the file's square canvas, as wide as the canvas.
            const QPointF onCanvas = middleDiamond + QPointF(0, (Logo::width - Logo::height) / 2);
            const QPoint centre = (onCanvas * (height / Logo::width)).toPoint();
            EXPECT_EQ(image.pixelColor(centre), panel.text) << "the fill takes the panel's text colour";
            EXPECT_GE(markContrast(image, panel.bar), legibleContrast);
        }
    }
}
