#pragma once

#include "ProgressBar.h"
#include "SeekHold.h"

#include <QImage>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class AppMenu;
class ControlsRow;
class IdleInfo;
class NowPlayingStore;
class TopBarButton;
class TrackInfo;

// The whole content of the player panel: a 372 × 372 square with continuous 16-point
// corners showing the cover (or a dark gradient with a faint mark), a darkening scrim,
// the "Open TIDAL" button at the top left and, at the bottom, the track's title, artist,
// progress and transport buttons, or an idle message above the buttons. Always dark,
// whatever the desktop's theme. A secondary click opens a small menu.
//
// The view follows the store: a new record refreshes texts and buttons, new artwork the
// background, and the store's tick only the progress bar and elapsed time. A position
// picked on the bar goes to the store, and the bar holds it until the player follows. Background,
// cover and scrim are drawn once into a cached image per cover and pixel ratio; the
// coverless one is kept apart, as every new track shows it until its cover arrives.
class PlayerView : public QWidget {
    Q_OBJECT

public:
    static constexpr int side = 372;
    static constexpr qreal cornerRadius = 16;
    static constexpr qreal overlayInset = 14;
    static constexpr qreal idleMarkWidth = 132;
    static constexpr qreal idleMarkSymbolSize = 56;

    // `menu`, the application's, is the view's context menu; it outlives the view.
    PlayerView(NowPlayingStore& store, AppMenu& menu, QWidget* parent = nullptr);
    ~PlayerView() override;

    // The clock the live position is read against; the current time unless replaced
    // (previews fix it to one moment).
    void setClock(std::function<double()> clock);

    QSize sizeHint() const override;

    // The pieces of the view, for the panel and for tests.
    TopBarButton* topBar() const { return m_topBar; }
    TrackInfo* trackInfo() const { return m_trackInfo; }
    IdleInfo* idleInfo() const { return m_idleInfo; }
    bool showsTrack() const;
    ControlsRow* controls() const;  // the row of the block shown
    ProgressBar* progressBar() const;
    // The rectangle the overlay lays its content in: the view inset by 14.
    QRectF overlayContent() const;

    // The application's menu, which the view opens as its context menu.
    AppMenu& appMenu() const { return m_appMenu; }

    // The application's own idle mark ("IdleMark.png" in the resources) as a mask in
    // white, loaded once on first use; absent when missing or unreadable.
    static const std::optional<QImage>& idleMarkImage();
    // The idle mark from an image file, made into a white mask; absent when unreadable.
    static std::optional<QImage> loadIdleMark(const QString& path);

    // The layers under the overlay, drawn into `frame`.
    static void background(QPainter& painter, const QRectF& frame, const std::optional<QImage>& artwork,
        const std::optional<QImage>& mark);
    static void idleMark(QPainter& painter, const QRectF& frame, const std::optional<QImage>& mark);
    static void scrim(QPainter& painter, const QRectF& frame);

protected:
    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void refreshRecord();
    void refreshArtwork();
    void refreshProgress(ProgressBar::Repaint when = ProgressBar::Repaint::later);
    void seekTo(double position);
    void layoutOverlay();
    const QImage& backdrop(qreal ratio);
    static QImage renderBackdrop(const std::optional<QImage>& artwork, qreal ratio);

    NowPlayingStore& m_store;
    AppMenu& m_appMenu;
    std::function<double()> m_clock;
    TopBarButton* m_topBar;
    TrackInfo* m_trackInfo;
    IdleInfo* m_idleInfo;
    QString m_trackKey;  // the track shown, whose position a seek picks
    SeekHold m_seekHold;
    QTimer m_seekHoldEnd;      // shows the live position again once the hold has run out
    QImage m_backdrop;         // cover and scrim, clipped to the rounded square
    qint64 m_backdropKey = 0;  // the cover it was drawn from
    QImage m_idleBackdrop;     // the same without a cover
    bool m_backdropValid = false;
};
