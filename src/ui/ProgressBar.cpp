/*
 * Draws playback progress with its two time labels and turns a left-button drag into a single seek
 * request. New values and drag moves both end in display(), which updates the shown fraction and
 * texts and schedules repaints. The live position and the dragged one are stored apart, so
 * playback can go on reporting during a gesture, and its end brings the live one back. Painting,
 * hit testing and repaint areas all derive from barRect(), which follows the widget's current
 * width.
 */
#include "ProgressBar.h"

#include "Painting.h"
#include "Progress.h"
#include "TabularText.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

QFont labelFont()
{
    return Painting::interfaceFont(10, QFont::Medium);
}

QColor labelColour()
{
    return QColor::fromRgbF(1, 1, 1, 0.7f);
}

}  // namespace

ProgressBar::ProgressBar(QWidget* parent)
    : QWidget(parent)
    , m_elapsed(Progress::timeString(0))
    , m_total(Progress::timeString(0))
    , m_font(labelFont())
{
    // Matches the initial m_seekable of false; setSeekable(false) would return early and never set
    // it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

// Static, so it measures labelFont() itself; m_font comes from the same function, which keeps this
// height in step with the label rectangles.
qreal ProgressBar::preferredHeight()
{
    return barHeight + spacing + QFontMetricsF(labelFont()).height();
}

void ProgressBar::place(QPoint barOrigin, int width)
{
    // For a bar at (20, 100) and 200 wide, the widget starts at (12, 92) and is 216 wide;
    // barRect() takes the margins off again. toAlignedRect() rounds a fractional font height
    // outwards, so the labels are not cut.
    setGeometry(QRectF(barOrigin.x() - reach, barOrigin.y() - reach, width + 2 * reach, reach + preferredHeight())
                    .toAlignedRect());
}

QRectF ProgressBar::barRect() const
{
    return QRectF(reach, reach, width() - 2 * reach, barHeight);
}

// The bar's middle is at y 9.5, so the band runs from 1.5 to 17.5.
QRectF ProgressBar::hitRect() const
{
    // The whole widget's width, so a press just beyond an end picks that end.
    return QRectF(0, barRect().center().y() - hitHeight / 2, width(), hitHeight);
}

QRectF ProgressBar::fillRect() const
{
    const QRectF bar = barRect();
    return QRectF(bar.topLeft(), QSizeF(bar.width() * m_fraction, barHeight));
}

// The margin of 6 stays within `reach`, so the knob fits inside the widget at either end of the
// bar.
QRectF ProgressBar::barArea() const
{
    const qreal knob = knobDiameter / 2 + 1;  // and its faint shadow
    return barRect().adjusted(-knob, -knob, knob, knob);
}

QRectF ProgressBar::elapsedRect() const
{
    const QFontMetricsF metrics(m_font);
    const QRectF bar = barRect();
    return QRectF(bar.left(), bar.bottom() + spacing, TabularText::width(m_elapsed, metrics), metrics.height());
}

QRectF ProgressBar::totalRect() const
{
    const QFontMetricsF metrics(m_font);
    const QRectF bar = barRect();
    const qreal w = TabularText::width(m_total, metrics);
    return QRectF(bar.right() - w, bar.bottom() + spacing, w, metrics.height());
}

void ProgressBar::setValues(double position, double duration)
{
    m_position = position;
    m_duration = duration;
    // During a drag the live position is only stored; the dragged one is shown again, against the
    // new duration.
    display(m_dragging ? m_dragPosition : position);
}

void ProgressBar::display(double position)
{
    const double fraction = Progress::fillFraction(position, m_duration);
    QString elapsed = Progress::timeString(position);
    QString total = Progress::timeString(m_duration);

    // Compared in device pixels: a fill that moves by less than one shows no change.
    const qreal ratio = devicePixelRatioF();
    const qreal barWidth = barRect().width();
    // Rounded ends are compared, not the step between them, so small steps still add up. With 400
    // device pixels, going from 0.5 to 0.501 stays at 200 and paints nothing; 0.502 gives 201 and
    // repaints.
    if (std::lround(barWidth * fraction * ratio) != std::lround(barWidth * m_fraction * ratio))
        update((showsKnob() ? barArea() : barRect()).toAlignedRect());
    m_fraction = fraction;
    if (elapsed != m_elapsed) {
        // elapsedRect() measures m_elapsed, so the old area must be taken before the text is
        // replaced. Uniting both also erases the rest of a wider old label, as when "10:00"
        // becomes "0:00".
        const QRectF before = elapsedRect();
        m_elapsed = std::move(elapsed);
        update(before.united(elapsedRect()).toAlignedRect());
    }
    if (total != m_total) {
        const QRectF before = totalRect();
        m_total = std::move(total);
        update(before.united(totalRect()).toAlignedRect());
    }
}

void ProgressBar::setSeekable(bool seekable)
{
    if (seekable == m_seekable)
        return;
    // Drag and hover are ended here because a widget transparent to the mouse can't count on a
    // release or leave event to end them.
    cancelSeek();
    setHovering(false);
    m_seekable = seekable;
    setAttribute(Qt::WA_TransparentForMouseEvents, !seekable);
    // Without tracking, moves arrive only while a button is held, and hovering would go unnoticed.
    setMouseTracking(seekable);
}

void ProgressBar::cancelSeek()
{
    if (!m_dragging)
        return;
    endDrag();
    display(m_position);
}

void ProgressBar::endDrag()
{
    m_dragging = false;
    if (!m_hovering)
        unsetCursor();
    // Asked for even if the fill stays put, since the knob may have to disappear.
    update(barArea().toAlignedRect());
}

// A drag keeps the hand cursor when hovering ends; endDrag() removes it later.
void ProgressBar::setHovering(bool hovering)
{
    if (hovering == m_hovering)
        return;
    m_hovering = hovering;
    if (hovering)
        setCursor(Qt::PointingHandCursor);
    else if (!m_dragging)
        unsetCursor();
    update(barArea().toAlignedRect());
}

void ProgressBar::dragTo(qreal x)
{
    const QRectF bar = barRect();
    // With the bar from 8 to 208 and a duration of 240, x = 58 gives 0.25 and so 60 seconds; x = 3
    // clamps to 0.
    m_dragPosition = std::clamp((x - bar.left()) / bar.width(), 0.0, 1.0) * m_duration;
    display(m_dragPosition);
}

void ProgressBar::mousePressEvent(QMouseEvent* event)
{
    if (!m_seekable || event->button() != Qt::LeftButton || m_dragging || !hitRect().contains(event->position())) {
        event->ignore();
        return;
    }
    m_dragging = true;
    // Escape reaches the bar while the gesture lasts.
    setFocus(Qt::MouseFocusReason);
    update(barArea().toAlignedRect());
    dragTo(event->position().x());
}

void ProgressBar::mouseMoveEvent(QMouseEvent* event)
{
    // A drag follows the pointer even outside the hit area, which matters only for starting one
    // and for hovering.
    if (m_dragging) {
        dragTo(event->position().x());
        return;
    }
    setHovering(hitRect().contains(event->position()));
}

void ProgressBar::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_dragging || event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // Must come before endDrag(), which looks at m_hovering to decide whether the hand cursor
    // stays.
    setHovering(hitRect().contains(event->position()));
    endDrag();
    // The gesture is over and the live position is back before the signal goes out, so a slot that
    // calls setValues() finds no drag in the way. The fill shows the old position until new values
    // arrive.
    const double position = m_dragPosition;
    display(m_position);
    emit seekRequested(position);
}

void ProgressBar::keyPressEvent(QKeyEvent* event)
{
    // Escape is consumed only during a drag; otherwise it goes to the base class like other keys.
    if (m_dragging && event->key() == Qt::Key_Escape) {
        cancelSeek();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ProgressBar::leaveEvent(QEvent* event)
{
    setHovering(false);
    QWidget::leaveEvent(event);
}

void ProgressBar::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (event->rect().intersects(barArea().toAlignedRect())) {
        const QRectF bar = barRect();
        const qreal round = barHeight / 2;
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgbF(1, 1, 1, 0.25f));
        painter.drawRoundedRect(bar, round, round);
        const QRectF fill = fillRect();
        if (fill.width() > 0) {
            // A capsule narrower than the bar's height keeps its height: its ends just meet.
            painter.setBrush(Qt::white);
            painter.drawRoundedRect(fill, std::min(round, fill.width() / 2), round);
        }
        // At fraction 0 no fill is drawn, but its right edge is still the bar's left end, so the
        // knob has its place.
        if (showsKnob()) {
            // A faint rim of shadow keeps the knob apart from a bright cover.
            const QPointF centre(fill.right(), bar.center().y());
            const qreal radius = knobDiameter / 2;
            painter.setBrush(QColor::fromRgbF(0, 0, 0, 0.25f));
            painter.drawEllipse(centre + QPointF(0, 0.5), radius + 0.5, radius + 0.5);
            painter.setBrush(Qt::white);
            painter.drawEllipse(centre, radius, radius);
        }
    }
    painter.setFont(m_font);
    painter.setPen(labelColour());
    // Moves from a label's top edge down to its baseline.
    const qreal ascent = QFontMetricsF(m_font).ascent();
    const QRectF elapsed = elapsedRect();
    if (event->rect().intersects(elapsed.toAlignedRect()))
        TabularText::draw(painter, elapsed.topLeft() + QPointF(0, ascent), m_elapsed);
    const QRectF total = totalRect();
    if (event->rect().intersects(total.toAlignedRect()))
        TabularText::draw(painter, total.topLeft() + QPointF(0, ascent), m_total);
}
