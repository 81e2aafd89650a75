#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainterPath>
#include <QPalette>
#include <QPointF>
#include <QRectF>

class QPainter;

// Drawing helpers shared by the player's widgets.
namespace Painting {

// A rectangle whose corners ease out of the straight edges with continuous curvature
// (no visible kink where the curve meets the edge), each corner spanning about 1.53 radii
// along both edges. The radius is reduced when the rectangle is too small for it.
QPainterPath continuousRoundedRect(const QRectF& rect, qreal radius);

// The desktop's interface font at a size in logical pixels (the player's sizes are pixel
// sizes, independent of the screen's dots per inch) and a weight.
QFont interfaceFont(qreal pixelSize, QFont::Weight weight);

// Colours of the player, always dark whatever the desktop theme.
QPalette darkPalette();

// The device pixels per logical pixel of whatever the painter draws on: a window's
// backing store or an image rendered at another scale.
qreal pixelRatio(const QPainter& painter);

struct Shadow {
    QColor color;
    qreal radius = 0;  // blur radius in logical pixels
    QPointF offset;
};

// A blurred silhouette of `source` (only its alpha counts) in the shadow's colour. The
// result is larger than the source by `shadowMargin` on every side, has the source's
// pixel ratio, and is drawn at the source's position minus the margin plus the offset.
QImage blurredShadow(const QImage& source, const Shadow& shadow);
int shadowMargin(const Shadow& shadow, qreal pixelRatio);  // in device pixels

// An empty transparent image to draw a shadow's source into, `logicalSize` at `ratio`.
QImage transparentImage(QSizeF logicalSize, qreal ratio);

// The shadow of something drawn, kept until `invalidate()` or a change of pixel ratio,
// so that an unchanged look costs one image draw per paint instead of a blur.
class CachedShadow {
public:
    explicit CachedShadow(Shadow shadow)
        : m_shadow(std::move(shadow))
    {
    }

    void invalidate() { m_image = QImage(); }

    // Draws the shadow of what `source` draws within `area`, in the painter's coordinates.
    template <typename Source>
    void paint(QPainter& painter, const QRectF& area, Source&& source);

private:
    void paintImage(QPainter& painter, const QRectF& area) const;
    bool needs(const QRectF& area, qreal ratio) const;
    void store(QImage source, const QRectF& area);

    Shadow m_shadow;
    QImage m_image;
    QRectF m_area;
};

}  // namespace Painting

#include <QPainter>

template <typename Source>
void Painting::CachedShadow::paint(QPainter& painter, const QRectF& area, Source&& source)
{
    const qreal ratio = pixelRatio(painter);
    if (needs(area, ratio)) {
        QImage image = transparentImage(area.size(), ratio);
        QPainter imagePainter(&image);
        imagePainter.setRenderHint(QPainter::Antialiasing);
        imagePainter.translate(-area.topLeft());
        source(imagePainter);
        imagePainter.end();
        store(std::move(image), area);
    }
    paintImage(painter, area);
}
