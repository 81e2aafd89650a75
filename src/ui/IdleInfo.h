#pragma once

#include "InfoBlock.h"

#include <QStringList>

class ControlsRow;
class NowPlayingStore;

// The block at the bottom of the player while no track is known: "Nothing playing"
// (16 bold), "Start a track in TIDAL" (12 regular, white at 0.7), and the transport
// buttons faded to 0.85, 8 apart, the whole block casting one soft shadow. The two texts
// are shown in the user's language when a translation is installed.
class IdleInfo : public InfoBlock {
    Q_OBJECT

public:
    static constexpr qreal spacing = 8;
    static constexpr qreal controlsOpacity = 0.85;

    IdleInfo(NowPlayingStore& store, QWidget* parent = nullptr);

    qreal blockHeight() const override;

    // The texts as displayed, line by line: the heading's lines, then the hint's.
    const QStringList& headingLines() const { return m_headingLines; }
    const QStringList& hintLines() const { return m_hintLines; }
    ControlsRow* controls() const { return m_controls; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void rewrapTexts() override;
    void layoutChildren() override;

private:
    qreal textsHeight() const;
    void paintTexts(QPainter& painter) const;

    QStringList m_headingLines;
    QStringList m_hintLines;
    ControlsRow* m_controls;
    Painting::CachedShadow m_shadow;
};
