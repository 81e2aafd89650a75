#pragma once

#include "CircleGlyph.h"

#include <QAbstractButton>

// The "Open TIDAL" button at the top left of the player: a circle glyph with an arrow,
// which brings TIDAL forward. Clicks outside the circle are not its own.
class TopBarButton : public QAbstractButton {
    Q_OBJECT

public:
    explicit TopBarButton(QWidget* parent = nullptr);

    const CircleGlyph& glyph() const { return m_glyph; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    CircleGlyph m_glyph;
};
