/*
 * Stacks a wrapped heading, a wrapped hint and a faded controls row, with one cached shadow for
 * all three. Wrapping fixes the line counts, these give the heights, and the heights place the
 * row, so rewrapTexts has to run before layoutChildren. A new wrapping or a change in the buttons'
 * look invalidates the shadow and asks for a repaint.
 */
#include "IdleInfo.h"

#include "ControlsRow.h"
#include "TextLines.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>

namespace {

QFont headingFont()
{
    return Painting::interfaceFont(16, QFont::Bold);
}

QFont hintFont()
{
    return Painting::interfaceFont(12, QFont::Normal);
}

}  // namespace

IdleInfo::IdleInfo(NowPlayingStore& store, QWidget* parent)
    : InfoBlock(parent)
    , m_controls(new ControlsRow(store, this))
    , m_shadow(textShadow)
{
    m_controls->setGroupOpacity(controlsOpacity);
    // The block's shadow includes the buttons, so it follows their hover animation.
    connect(m_controls, &ControlsRow::appearanceChanged, this, [this] {
        m_shadow.invalidate();
        update();
    });
}

void IdleInfo::rewrapTexts()
{
    m_headingLines = TextLines::wrap(tr("Nothing playing"), headingFont(), blockWidth(), 0);
    m_hintLines = TextLines::wrap(tr("Start a track in TIDAL"), hintFont(), blockWidth(), 0);
    m_shadow.invalidate();
    update();
}

void IdleInfo::changeEvent(QEvent* event)
{
    // Qt sends this when a translator is installed or removed, so the tr() texts are fetched and
    // cut again.
    if (event->type() == QEvent::LanguageChange)
        rewrapTexts();
    QWidget::changeEvent(event);
}

qreal IdleInfo::textsHeight() const
{
    // Must add up the same steps as paintTexts, or the buttons would not sit 8 below the last hint
    // line.
    return QFontMetricsF(headingFont()).height() * qreal(m_headingLines.size()) + spacing
        + QFontMetricsF(hintFont()).height() * qreal(m_hintLines.size());
}

qreal IdleInfo::blockHeight() const
{
    return textsHeight() + spacing + ControlsRow::rowHeight;
}

void IdleInfo::layoutChildren()
{
    m_controls->place(QRectF(origin().x(), origin().y() + textsHeight() + spacing, blockWidth(), ControlsRow::rowHeight));
}

void IdleInfo::paintTexts(QPainter& painter) const
{
    std::vector<TextLines::Line> lines;
    qreal y = origin().y();
    auto add = [&](const QStringList& texts, const QFont& font, const QColor& colour) {
        const QFontMetricsF metrics(font);
        for (const QString& text : texts) {
            // y is the top of the line; adding the ascent gives its baseline.
            lines.push_back({text, font, colour, {origin().x(), y + metrics.ascent()}});
            y += metrics.height();
        }
    };
    add(m_headingLines, headingFont(), Qt::white);
    y += spacing;
    add(m_hintLines, hintFont(), QColor::fromRgbF(1, 1, 1, 0.7f));
    TextLines::draw(painter, lines);
}

void IdleInfo::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // One shadow for texts and buttons together; the buttons themselves are drawn by the row.
    m_shadow.paint(painter, QRectF(rect()), [this](QPainter& p) {
        paintTexts(p);
        p.save();
        // paintRow draws in the row widget's own coordinates, so the origin moves to where that
        // widget sits.
        p.translate(m_controls->pos());
        m_controls->paintRow(p);
        p.restore();
    });
    // The row is a child widget, so it paints itself after this, on top of the shadow.
    paintTexts(painter);
}
