#pragma once

#include "InfoBlock.h"

#include <QStringList>

class ControlsRow;
class NowPlayingStore;
class ProgressBar;
struct NowPlaying;

// The block at the bottom of the player while a track is known: the title (20 bold, at
// most two lines) and the artist (14 medium, white at 0.75, one line) with a soft shadow,
// then 12 below the progress bar, then 12 below the transport buttons.
class TrackInfo : public InfoBlock {
    Q_OBJECT

public:
    static constexpr qreal spacing = 12;
    static constexpr qreal lineSpacing = 3;
    static constexpr int titleLineLimit = 2;

    TrackInfo(NowPlayingStore& store, QWidget* parent = nullptr);

    // Shows the record's title and artist, cut to fit the block's width.
    void setRecord(const NowPlaying& record);
    qreal blockHeight() const override;

    const QStringList& titleLines() const { return m_titleLines; }
    const QString& artistLine() const { return m_artistLine; }
    ProgressBar* progressBar() const { return m_progressBar; }
    ControlsRow* controls() const { return m_controls; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void rewrapTexts() override;
    void layoutChildren() override;

private:
    qreal textGroupHeight() const { return m_textGroupHeight; }
    qreal measureTextGroup() const;
    void paintTexts(QPainter& painter) const;

    QString m_title;
    QString m_artist;
    QStringList m_titleLines;
    QString m_artistLine;
    qreal m_textGroupHeight;  // kept with the lines: each repaint of the bar below asks for it
    ProgressBar* m_progressBar;
    ControlsRow* m_controls;
    Painting::CachedShadow m_shadow;
};
