/*
 * Keeps one button's glyph outline, hover animation and cached shadow, and draws them into a
 * painter the parent supplies. Changes of symbol, lit state or hover all end in appearanceChanged,
 * on which the parent repaints paintArea and calls paintGlyph. Symbol and lit changes pass through
 * rebuildPath, which also drops the shadow, so outline and shadow stay in step. A hover step
 * alters only scale and opacity and reuses both.
 */
#include "ControlButton.h"

#include "Painting.h"
#include "Symbols.h"

#include <QEasingCurve>
#include <QPainter>

#include <cmath>

namespace {

// The 0.5 rounds the alpha to the nearest integer: 0.45 × 255 + 0.5 = 115.25, cut to 115.
const Painting::Shadow glyphShadow{QColor(0, 0, 0, int(0.45 * 255 + 0.5)), 3, {0, 1}};

// The ease-out timing curve, a cubic Bézier with control points (0, 0) and (0.58, 1).
QEasingCurve easeOut()
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment({0, 0}, {0.58, 1}, {1, 1});
    return curve;
}

}  // namespace

ControlButton::ControlButton(QString system, QString label, qreal size, bool dim, std::function<void()> action,
                             QWidget* parent)
    : QAbstractButton(parent)
    , m_system(std::move(system))
    , m_label(std::move(label))
    , m_size(size)
    , m_dim(dim)
{
    rebuildPath();
    setAccessibleName(m_label);
    setFocusPolicy(Qt::NoFocus);
    setFrame(QRectF(0, 0, side(), side()));
    m_hover.setStartValue(0.0);
    m_hover.setEndValue(1.0);
    m_hover.setEasingCurve(easeOut());
    connect(&m_hover, &QVariantAnimation::valueChanged, this, &ControlButton::appearanceChanged);
    connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] {
        if (action)
            action();
    });
}

void ControlButton::setSymbol(const QString& system, const QString& label)
{
    if (system == m_system && label == m_label)
        return;
    m_system = system;
    m_label = label;
    rebuildPath();
    setAccessibleName(m_label);
    emit appearanceChanged();
}

void ControlButton::setState(const QString& state, const QString& stateText, bool lit)
{
    // Stored before the early return: "on" and "one" are both lit, so the state can change while
    // the drawing does not.
    m_state = state;
    setAccessibleDescription(stateText);
    if (lit == m_lit)
        return;
    m_lit = lit;
    rebuildPath();
    emit appearanceChanged();
}

void ControlButton::rebuildPath()
{
    m_path = Symbols::glyph(m_system, m_size, QFont::DemiBold);
    if (m_lit) {
        // Centred under the glyph's own box, so each glyph carries it at the same distance.
        const qreal radius = dotDiameter / 2;
        // The box is measured before the dot joins the path. With the glyph's bottom at 6, the
        // dot's centre is at 6 + 3 + 2 = 11 and it spans 9 to 13.
        m_path.addEllipse(QPointF(0, m_path.boundingRect().bottom() + dotGap + radius), radius, radius);
    }
    // The cached shadow was blurred from the old outline; a null image makes shadowImage build it
    // again.
    m_shadow = QImage();
}

void ControlButton::setFrame(const QRectF& frame)
{
    m_frame = frame;
    setGeometry(QRect(int(std::lround(frame.x())), int(std::lround(frame.y())), int(std::lround(frame.width())),
                      int(std::lround(frame.height()))));
}

qreal ControlButton::currentScale() const
{
    return 1 + (hoverScale - 1) * m_hover.currentValue().toReal();
}

qreal ControlButton::glyphOpacity() const
{
    if (!m_dim || m_lit)
        return 1.0;
    // Runs from 0.7 at rest to 0.95 when fully hovered.
    return 0.7 + 0.25 * m_hover.currentValue().toReal();
}

void ControlButton::setHovering(bool hovering)
{
    if (hovering == m_hovering)
        return;
    m_hovering = hovering;
    // A reversal mid-way runs from where the animation stands, with the full duration.
    const qreal from = m_hover.currentValue().toReal();
    m_hover.stop();
    // The current value was read before this, since changing the animation's ends can change it
    // too.
    m_hover.setStartValue(from);
    m_hover.setEndValue(hovering ? 1.0 : 0.0);
    m_hover.setDuration(hoverMilliseconds);
    m_hover.start();
}

void ControlButton::enterEvent(QEnterEvent* event)
{
    setHovering(true);
    QAbstractButton::enterEvent(event);
}

void ControlButton::leaveEvent(QEvent* event)
{
    setHovering(false);
    QAbstractButton::leaveEvent(event);
}

// QAbstractButton leaves paintEvent pure virtual, so an override must exist.
void ControlButton::paintEvent(QPaintEvent*)
{
    // Drawn by the parent row (see paintGlyph).
}

QRectF ControlButton::paintArea() const
{
    // Half the hover growth, then room for the blur and its offset. A button of side 44 gets 2.64
    // + 6 + 2 = 10.64 on each side.
    const qreal grown = m_frame.width() * (hoverScale - 1) / 2 + glyphShadow.radius * 2 + 2;
    return m_frame.adjusted(-grown, -grown, grown, grown);
}

const QImage& ControlButton::shadowImage(qreal ratio) const
{
    // The shadow is rendered at rest size and scaled by the painter, so hovering never blurs
    // again; only a new outline or pixel ratio does.
    if (m_shadow.isNull() || !qFuzzyCompare(m_shadow.devicePixelRatio(), ratio)) {
        QImage source = Painting::transparentImage(QSizeF(side(), side()), ratio);
        QPainter painter(&source);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.translate(side() / 2, side() / 2);
        painter.fillPath(m_path, Qt::black);
        painter.end();
        m_shadow = Painting::blurredShadow(source, glyphShadow);
    }
    return m_shadow;
}

void ControlButton::paintGlyph(QPainter& painter) const
{
    const qreal ratio = Painting::pixelRatio(painter);
    const QImage& shadow = shadowImage(ratio);
    // Divided by the ratio to get from image pixels to the painter's units.
    const qreal margin = Painting::shadowMargin(glyphShadow, ratio) / ratio;

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QPointF centre = m_frame.center();
    painter.translate(centre);
    const qreal scale = currentScale();
    painter.scale(scale, scale);
    // Multiplied rather than set, so a fade already on the painter is kept.
    painter.setOpacity(painter.opacity() * glyphOpacity());
    painter.drawImage(QPointF(-side() / 2 - margin, -side() / 2 - margin) + glyphShadow.offset, shadow);
    painter.fillPath(m_path, Qt::white);
    painter.restore();
}
