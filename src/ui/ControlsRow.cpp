/*
 * Owns five buttons, spaces them around the middle of a given rectangle and paints them, since
 * they draw nothing themselves. Clicks go straight to the store, while the symbols and settings
 * shown change only through setPlaying, setShuffle and setRepeat. A button's appearanceChanged
 * repaints its patch and is passed on, so that an enclosing block can renew a shadow that includes
 * the buttons.
 */
#include "ControlsRow.h"

#include "ControlButton.h"
#include "NowPlayingStore.h"
#include "Painting.h"

#include <QPaintEvent>
#include <QPainter>

#include <cmath>

namespace {

// These positions must match the order in which the constructor fills m_buttons.
constexpr int shuffleIndex = 0;
constexpr int playPauseIndex = 2;
constexpr int repeatIndex = 4;

}  // namespace

ControlsRow::ControlsRow(NowPlayingStore& store, QWidget* parent)
    : QWidget(parent)
{
    // The lambdas copy this pointer, so the store must outlive the buttons.
    NowPlayingStore* s = &store;
    m_buttons = {
        new ControlButton(QStringLiteral("shuffle"), tr("Shuffle"), 15, true, [s] { s->toggleShuffle(); }, this),
        new ControlButton(QStringLiteral("backward.fill"), tr("Previous"), 19, false, [s] { s->previous(); }, this),
        new ControlButton(QStringLiteral("play.fill"), tr("Play"), 30, false, [s] { s->togglePlayPause(); }, this),
        new ControlButton(QStringLiteral("forward.fill"), tr("Next"), 19, false, [s] { s->next(); }, this),
        new ControlButton(QStringLiteral("repeat"), tr("Repeat"), 15, true, [s] { s->toggleRepeat(); }, this),
    };
    // Until a setting is reported, both toggles are unknown: unlit and with no description.
    setShuffle(std::nullopt);
    setRepeat(std::nullopt);
    for (ControlButton* button : m_buttons) {
        connect(button, &ControlButton::appearanceChanged, this, [this, button] {
            // The button's frame is in this widget's coordinates, and the fractional area is
            // rounded outwards so that no edge is left unpainted.
            update(button->paintArea().toAlignedRect());
            emit appearanceChanged();
        });
    }
}

void ControlsRow::setPlaying(bool playing)
{
    if (playing)
        m_buttons[playPauseIndex]->setSymbol(QStringLiteral("pause.fill"), tr("Pause"));
    else
        m_buttons[playPauseIndex]->setSymbol(QStringLiteral("play.fill"), tr("Play"));
}

void ControlsRow::setShuffle(std::optional<bool> shuffle)
{
    ControlButton* button = m_buttons[shuffleIndex];
    if (!shuffle)
        button->setState(QStringLiteral("unknown"), QString(), false);
    else if (*shuffle)
        //: Read out after "Shuffle": the setting is on.
        button->setState(QStringLiteral("on"), tr("On"), true);
    else
        //: Read out after "Shuffle" or "Repeat": the setting is off.
        button->setState(QStringLiteral("off"), tr("Off"), false);
}

void ControlsRow::setRepeat(std::optional<RepeatMode> repeat)
{
    ControlButton* button = m_buttons[repeatIndex];
    // An empty optional never equals a value, so an unknown setting gets the plain repeat symbol.
    const bool one = repeat == RepeatMode::one;
    // Going from all to one leaves the button lit, so setState alone would not repaint; the
    // changed symbol does.
    button->setSymbol(one ? QStringLiteral("repeat.1") : QStringLiteral("repeat"), tr("Repeat"));
    if (!repeat)
        button->setState(QStringLiteral("unknown"), QString(), false);
    else if (*repeat == RepeatMode::off)
        //: Read out after "Shuffle" or "Repeat": the setting is off.
        button->setState(QStringLiteral("off"), tr("Off"), false);
    else if (*repeat == RepeatMode::all)
        //: Read out after "Repeat": the whole list repeats.
        button->setState(QStringLiteral("on"), tr("All"), true);
    else
        //: Read out after "Repeat": the current track repeats.
        button->setState(QStringLiteral("one"), tr("One"), true);
}

void ControlsRow::setGroupOpacity(qreal opacity)
{
    if (qFuzzyCompare(opacity, m_groupOpacity))
        return;
    m_groupOpacity = opacity;
    update();
    emit appearanceChanged();
}

void ControlsRow::place(const QRectF& row)
{
    const QRect area = row.toAlignedRect().adjusted(-bleed, -bleed, bleed, bleed);
    setGeometry(area);
    // Keeps the fraction that whole-pixel geometry drops: a row starting at x = 20.4 gives a
    // widget at 10 and m_row at 10.4.
    m_row = row.translated(-QPointF(area.topLeft()));
    layoutButtons();
}

void ControlsRow::layoutButtons()
{
    const QRectF row = rowRect();
    // Four gaps of 24 make 96 and the sides 29 + 33 + 44 + 33 + 29 make 168, so the total is 264.
    qreal total = gap * qreal(m_buttons.size() - 1);
    for (const ControlButton* button : m_buttons)
        total += button->side();
    // In a width of 300 the first button starts (300 - 264) / 2 = 18 from the left.
    qreal x = row.left() + (row.width() - total) / 2;
    // For a 48-high row this is 4 + 22 = 26, so the 44-high play button spans 4 to 48.
    const qreal middle = row.top() + topPadding + (row.height() - topPadding) / 2;
    for (ControlButton* button : m_buttons) {
        button->setFrame(QRectF(x, middle - button->side() / 2, button->side(), button->side()));
        x += button->side() + gap;
    }
    update();
}

void ControlsRow::paintRow(QPainter& painter) const
{
    // At full opacity the result needs no fading, which saves the extra layer.
    if (m_groupOpacity >= 1) {
        for (const ControlButton* button : m_buttons)
            button->paintGlyph(painter);
        return;
    }
    // The buttons are drawn together first and faded as one, as a group's opacity does.
    const qreal ratio = Painting::pixelRatio(painter);
    // Faded one by one, the glyphs would let their own shadows show through.
    QImage layer = Painting::transparentImage(size(), ratio);
    QPainter layerPainter(&layer);
    for (const ControlButton* button : m_buttons)
        button->paintGlyph(layerPainter);
    layerPainter.end();
    painter.save();
    painter.setOpacity(painter.opacity() * m_groupOpacity);
    painter.drawImage(QPointF(0, 0), layer);
    painter.restore();
}

void ControlsRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintRow(painter);
}
