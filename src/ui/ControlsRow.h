#pragma once

#include "NowPlaying.h"

#include <QWidget>

#include <array>
#include <optional>

class ControlButton;
class NowPlayingStore;

// The five transport buttons (shuffle, previous, play/pause, next, repeat), 24 apart,
// centred as a group in the width they are given, below 4 of padding: 264 × 48 at rest.
//
// The widget reaches `bleed` beyond the row's own rectangle on every side, room for the
// buttons' hover scale and shadows, which it draws for them.
class ControlsRow : public QWidget {
    Q_OBJECT

public:
    static constexpr qreal gap = 24;
    static constexpr qreal topPadding = 4;
    static constexpr qreal rowHeight = 48;
    static constexpr int bleed = 10;

    ControlsRow(NowPlayingStore& store, QWidget* parent = nullptr);

    // The play/pause button shows "pause.fill" / "Pause" while playing, else "play.fill" / "Play".
    void setPlaying(bool playing);

    // Shuffle and repeat show the player's settings: lit while on ("repeat.1" for one track),
    // dim while off or when the player has no such setting. Assistive technology reads the
    // setting after the name: "On" / "Off" for shuffle, "Off" / "All" / "One" for repeat,
    // nothing when unknown. Names and settings are in the user's language.
    void setShuffle(std::optional<bool> shuffle);
    void setRepeat(std::optional<RepeatMode> repeat);

    // The whole row drawn at this opacity, over the buttons' own.
    void setGroupOpacity(qreal opacity);
    qreal groupOpacity() const { return m_groupOpacity; }

    // Places the row in its parent: `row` is the row's own rectangle (full width, 48 high).
    void place(const QRectF& row);
    // The row's own rectangle, in the widget's coordinates.
    const QRectF& rowRect() const { return m_row; }

    const std::array<ControlButton*, 5>& buttons() const { return m_buttons; }

    // Draws the row (at its group opacity) in the widget's coordinates.
    void paintRow(QPainter& painter) const;

signals:
    // Something drawn changed: a hover animation step or the play/pause symbol.
    void appearanceChanged();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void layoutButtons();

    std::array<ControlButton*, 5> m_buttons{};
    qreal m_groupOpacity = 1.0;
    QRectF m_row;
};
