#pragma once

#include "Painting.h"

#include <QWidget>

// A block of texts and buttons at the bottom of the player's overlay: as wide as the
// overlay, resting on its bottom edge, as high as its content. The widget reaches `bleed`
// beyond the block on every side, room for shadows and the buttons' hover scale.
class InfoBlock : public QWidget {
    Q_OBJECT

public:
    static constexpr int bleed = 10;
    // The soft shadow behind a block's texts: black at 0.5, radius 3, 1 point down.
    static const Painting::Shadow textShadow;

    // Places the block: its width is `area.width()`, its bottom edge `area.bottom()`.
    void place(const QRectF& area);
    virtual qreal blockHeight() const = 0;

protected:
    explicit InfoBlock(QWidget* parent);

    // Cuts the texts anew: the width changed, or the block is placed for the first time.
    virtual void rewrapTexts() = 0;
    // Positions the children within the block, whose top left is `origin()`.
    virtual void layoutChildren() = 0;

    qreal blockWidth() const { return m_width; }
    QPointF origin() const { return m_origin; }

private:
    qreal m_width = -1;
    QPointF m_origin{bleed, bleed};
};
