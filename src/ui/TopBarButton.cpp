#include "TopBarButton.h"

#include <QPainter>

TopBarButton::TopBarButton(QWidget* parent)
    : QAbstractButton(parent)
    , m_glyph(QStringLiteral("arrow.up.forward"))
{
    const QString openTidal = tr("Open TIDAL");
    setToolTip(openTidal);
    setAccessibleName(openTidal);
    setFocusPolicy(Qt::NoFocus);
    setFixedSize(sizeHint());
}

QSize TopBarButton::sizeHint() const
{
    return QSize(int(CircleGlyph::side), int(CircleGlyph::side));
}

void TopBarButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    m_glyph.paint(painter, QRectF(rect()));
}

bool TopBarButton::hitButton(const QPoint& pos) const
{
    // A pixel is hit when its centre lies on the circle.
    return CircleGlyph::contains(QRectF(rect()), QPointF(pos) + QPointF(0.5, 0.5));
}
