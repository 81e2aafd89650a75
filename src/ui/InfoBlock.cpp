/*
 * Rests a block on the bottom edge of an area and runs the subclass's wrapping and layout in
 * order.
 */
#include "InfoBlock.h"

const Painting::Shadow InfoBlock::textShadow{QColor(0, 0, 0, 128), 3, {0, 1}};

InfoBlock::InfoBlock(QWidget* parent)
    : QWidget(parent)
{
}

void InfoBlock::place(const QRectF& area)
{
    // Wrapping comes first, because blockHeight() may depend on the line counts.
    if (area.width() != m_width) {
        m_width = area.width();
        rewrapTexts();
    }
    const QRectF block(area.left(), area.bottom() - blockHeight(), area.width(), blockHeight());
    const QRect widget = block.toAlignedRect().adjusted(-bleed, -bleed, bleed, bleed);
    setGeometry(widget);
    m_origin = block.topLeft() - QPointF(widget.topLeft());
    layoutChildren();
}
