/*
 * Draws a playback bar with two time labels and turns left-button drags on it into seek requests.
 * Live values enter through setValues and pointer positions through dragTo; both pass through
 * display, which stores the new fraction and elapsed text and returns the region they touched,
 * leaving the repaint to its caller. While m_dragging is set, display gets m_dragPosition, so live
 * values are stored without moving the fill. Knob and cursor follow the hover and drag flags,
 * whose changes repaint the whole bar area.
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
#include <utility>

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
    , m_text(labelFont())
{
    // Matches m_seekable starting as false: setSeekable(false) returns early then and would not
    // set this.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

qreal ProgressBar::preferredHeight()
{
    return barHeight + spacing + QFontMetricsF(labelFont()).height();
}

void ProgressBar::place(QPoint barOrigin, int width)
{
    // The origin is on whole pixels, so rounding outwards can only add height at the bottom and
    // leaves the bar in place.
    setGeometry(QRectF(barOrigin.x() - reach, barOrigin.y() - reach, width + 2 * reach, reach + preferredHeight())
                    .toAlignedRect());
}

QRectF ProgressBar::barRect() const
{
    return QRectF(reach, reach, width() - 2 * reach, barHeight);
}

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

QRectF ProgressBar::barArea() const
{
    // The shadow has radius 5.5 and sits 0.5 lower, so it reaches 6 below the bar's middle: 10 / 2
    // + 1.
    const qreal knob = knobDiameter / 2 + 1;  // and its faint shadow
    return barRect().adjusted(-knob, -knob, knob, knob);
}

QRectF ProgressBar::elapsedRect() const
{
    const QRectF bar = barRect();
    return QRectF(bar.left(), bar.bottom() + spacing, m_text.width(m_elapsed), m_text.metrics().height());
}

QRectF ProgressBar::totalRect() const
{
    const QRectF bar = barRect();
    const qreal w = m_text.width(m_total);
    return QRectF(bar.right() - w, bar.bottom() + spacing, w, m_text.metrics().height());
}

// On a bar 200 wide without a knob, going from 0.5 to 0.75 moves the end from x 108 to 158, and
// the result spans 104 to 159. Swapping `from` and `to` gives the same.
QRect ProgressBar::fillChange(double from, double to) const
{
    const QRectF bar = showsKnob() ? barArea() : barRect();
    const qreal left = barRect().left();
    const qreal width = barRect().width();
    // Behind the fill's end its rounding (or the knob) changes too; a pixel either side
    // for the antialiased edge.
    const qreal behind = (showsKnob() ? knobDiameter / 2 + 1 : barHeight) + 1;
    const qreal ahead = (showsKnob() ? knobDiameter / 2 + 1 : 0) + 1;
    const qreal start = std::max(bar.left(), left + width * std::min(from, to) - behind);
    const qreal end = std::min(bar.right(), left + width * std::max(from, to) + ahead);
    return QRectF(start, bar.top(), end - start, bar.height()).toAlignedRect();
}

QRect ProgressBar::elapsedChange(const QString& before) const
{
    // From "1:09" to "1:10" the common part is "1:", so the area starts at the third character.
    const auto common = std::mismatch(before.cbegin(), before.cend(), m_elapsed.cbegin(), m_elapsed.cend());
    const qreal unchanged = m_text.width(QStringView(before.cbegin(), common.first));
    const QRectF area = elapsedRect();
    // The wider text sets the right edge: going from "10:00" back to "9:59", the last old digit
    // must be erased too.
    const qreal right = area.left() + std::max(m_text.width(before), area.width());
    // A pixel to the left for the antialiased edge of the first glyph that changed.
    const qreal start = area.left() + unchanged - 1;
    return QRectF(start, area.top(), right + 1 - start, area.height()).toAlignedRect();
}

void ProgressBar::setValues(double position, double duration, Repaint when)
{
    m_position = position;
    QRegion changed;
    if (duration != m_duration) {
        // Stored before display runs, which divides by it.
        m_duration = duration;
        if (QString total = Progress::timeString(duration); total != m_total) {
            const QRectF before = totalRect();
            m_total = std::move(total);
            // The label is right-aligned, so a new width moves its left edge; the union also
            // erases the old text.
            changed += before.united(totalRect()).toAlignedRect();
        }
    }
    changed += display(m_dragging ? m_dragPosition : position);
    if (changed.isEmpty())
        return;
    if (when == Repaint::now)
        repaint(changed);
    else
        update(changed);
}

QRegion ProgressBar::display(double position)
{
    QRegion changed;
    const double fraction = Progress::fillFraction(position, m_duration);
    // Any move shows: the fill's antialiased end changes shade well before a whole pixel.
    if (fraction != m_fraction)
        changed += fillChange(m_fraction, fraction);
    m_fraction = fraction;
    if (QString elapsed = Progress::timeString(position); elapsed != m_elapsed) {
        // elapsedChange compares with m_elapsed, so the new text must be in place first.
        const QString before = std::exchange(m_elapsed, std::move(elapsed));
        changed += elapsedChange(before);
    }
    return changed;
}

void ProgressBar::setSeekable(bool seekable)
{
    if (seekable == m_seekable)
        return;
    // The gesture and the hover end before the bar turns transparent to the mouse, as no release
    // or move would arrive afterwards to end them.
    cancelSeek();
    setHovering(false);
    m_seekable = seekable;
    setAttribute(Qt::WA_TransparentForMouseEvents, !seekable);
    setMouseTracking(seekable);
}

void ProgressBar::cancelSeek()
{
    if (!m_dragging)
        return;
    // This repaints the whole bar area and so erases the knob; the region from display may leave
    // it out, since showsKnob can already be false.
    endDrag();
    update(display(m_position));
}

void ProgressBar::endDrag()
{
    m_dragging = false;
    // setHovering keeps the hand cursor during a drag, so it is taken off here when the bar is not
    // hovered.
    if (!m_hovering)
        unsetCursor();
    update(barArea().toAlignedRect());
}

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
    // With the bar from x 8, 200 wide, and a track of 240 seconds, x 58 gives 50 / 200 = 0.25, so
    // 60 seconds.
    m_dragPosition = std::clamp((x - bar.left()) / bar.width(), 0.0, 1.0) * m_duration;
    update(display(m_dragPosition));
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
    // The knob can appear without the fill moving, and display then reports nothing to repaint.
    update(barArea().toAlignedRect());
    dragTo(event->position().x());
}

void ProgressBar::mouseMoveEvent(QMouseEvent* event)
{
    if (m_dragging) {
        dragTo(event->position().x());
        return;
    }
    setHovering(hitRect().contains(event->position()));
}

void ProgressBar::mouseReleaseEvent(QMouseEvent* event)
{
    // After Escape the button's release still arrives; m_dragging is false by then, so no seek is
    // emitted.
    if (!m_dragging || event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // Comes before endDrag, which reads the hover flag to decide on the cursor.
    setHovering(hitRect().contains(event->position()));
    endDrag();
    const double position = m_dragPosition;
    update(display(m_position));
    // Emitted last, with the gesture over, so a slot that calls setValues gets its position shown.
    emit seekRequested(position);
}

void ProgressBar::keyPressEvent(QKeyEvent* event)
{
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
    const QRegion& region = event->region();
    if (region.intersects(barArea().toAlignedRect())) {
        const QRectF bar = barRect();
        const qreal round = barHeight / 2;
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgbF(1, 1, 1, 0.25f));
        painter.drawRoundedRect(bar, round, round);
        const QRectF fill = fillRect();
        if (fill.width() > 0) {
            // A capsule narrower than the bar's height keeps its height: its ends just meet.
            painter.setBrush(Qt::white);
            // A fill 1 wide gets radii of 0.5 across and 1.5 down, an ellipse 3 high.
            painter.drawRoundedRect(fill, std::min(round, fill.width() / 2), round);
        }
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
    // The bar area ends at y 17 and the labels start at 15, so repainting the bar touches them as
    // well and they are tested separately.
    painter.setPen(labelColour());
    const qreal ascent = m_text.metrics().ascent();
    const QRectF elapsed = elapsedRect();
    if (region.intersects(elapsed.toAlignedRect()))
        m_text.draw(painter, elapsed.topLeft() + QPointF(0, ascent), m_elapsed);
    const QRectF total = totalRect();
    if (region.intersects(total.toAlignedRect()))
        m_text.draw(painter, total.topLeft() + QPointF(0, ascent), m_total);
}
