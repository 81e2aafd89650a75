#include "ProgressBar.h"

#include "Painting.h"
#include "Progress.h"
#include "TabularText.h"

#include <QPaintEvent>
#include <QPainter>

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
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

qreal ProgressBar::preferredHeight()
{
    return barHeight + spacing + QFontMetricsF(labelFont()).height();
}

QRectF ProgressBar::barRect() const
{
    return QRectF(0, 0, width(), barHeight);
}

QRectF ProgressBar::fillRect() const
{
    return QRectF(0, 0, width() * m_fraction, barHeight);
}

QRectF ProgressBar::elapsedRect() const
{
    const QFontMetricsF metrics(m_font);
    return QRectF(0, barHeight + spacing, TabularText::width(m_elapsed, metrics), metrics.height());
}

QRectF ProgressBar::totalRect() const
{
    const QFontMetricsF metrics(m_font);
    const qreal w = TabularText::width(m_total, metrics);
    return QRectF(width() - w, barHeight + spacing, w, metrics.height());
}

void ProgressBar::setValues(double position, double duration)
{
    const double fraction = Progress::fillFraction(position, duration);
    QString elapsed = Progress::timeString(position);
    QString total = Progress::timeString(duration);

    // Compared in device pixels: a fill that moves by less than one shows no change.
    const qreal ratio = devicePixelRatioF();
    if (std::lround(width() * fraction * ratio) != std::lround(width() * m_fraction * ratio))
        update(barRect().toAlignedRect());
    m_fraction = fraction;
    if (elapsed != m_elapsed) {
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

void ProgressBar::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bar = barRect();
    if (event->rect().intersects(bar.toAlignedRect())) {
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
    }
    painter.setFont(m_font);
    painter.setPen(labelColour());
    const qreal ascent = QFontMetricsF(m_font).ascent();
    const QRectF elapsed = elapsedRect();
    if (event->rect().intersects(elapsed.toAlignedRect()))
        TabularText::draw(painter, elapsed.topLeft() + QPointF(0, ascent), m_elapsed);
    const QRectF total = totalRect();
    if (event->rect().intersects(total.toAlignedRect()))
        TabularText::draw(painter, total.topLeft() + QPointF(0, ascent), m_total);
}
