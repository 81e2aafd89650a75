/*
 * Draws the fixed-size player panel and keeps its child widgets in step with the now-playing
 * store. A new record passes through refreshRecord, which fills both blocks, chooses the one to
 * show and ends in refreshProgress. New artwork only marks the cached backdrop stale and asks for
 * a repaint, while a tick goes straight to the progress bar. Painting takes a finished image from
 * backdrop(), which renders again only when the cover, the pixel ratio or the validity flag calls
 * for it. Live position and seek hold are both read against m_clock, so their times can be
 * compared.
 */
#include "PlayerView.h"

#include "AppMenu.h"
#include "ControlsRow.h"
#include "IdleInfo.h"
#include "NowPlayingStore.h"
#include "Painting.h"
#include "ProgressBar.h"
#include "Resources.h"
#include "Symbols.h"
#include "TopBarButton.h"
#include "TrackInfo.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDir>
#include <QImageReader>
#include <QLinearGradient>
#include <QMenu>
#include <QPainter>

#include <algorithm>
#include <cmath>

PlayerView::PlayerView(NowPlayingStore& store, AppMenu& menu, QWidget* parent)
    : QWidget(parent)
    , m_store(store)
    , m_appMenu(menu)
    , m_clock([] { return NowPlaying::currentTime(); })
    , m_topBar(new TopBarButton(this))
    , m_trackInfo(new TrackInfo(store, this))
    , m_idleInfo(new IdleInfo(store, this))
{
    setFixedSize(side, side);
    setPalette(Painting::darkPalette());
    // The backdrop has transparent corners; this attribute lets what lies behind the window show
    // through them.
    setAttribute(Qt::WA_TranslucentBackground);
    setAutoFillBackground(false);

    m_topBar->move(int(overlayInset), int(overlayInset));
    connect(m_topBar, &QAbstractButton::clicked, this, [this] { m_store.openTidal(); });

    connect(progressBar(), &ProgressBar::seekRequested, this, &PlayerView::seekTo);
    // A little after the hold's end, as the clock it is measured on is not the timer's.
    m_seekHoldEnd.setSingleShot(true);
    m_seekHoldEnd.setTimerType(Qt::PreciseTimer);
    m_seekHoldEnd.setInterval(int(SeekHold::holdSeconds * 1000) + 50);
    connect(&m_seekHoldEnd, &QTimer::timeout, this, [this] { refreshProgress(); });

    connect(&store, &NowPlayingStore::nowChanged, this, &PlayerView::refreshRecord);
    connect(&store, &NowPlayingStore::artworkChanged, this, &PlayerView::refreshArtwork);
    connect(&store, &NowPlayingStore::tickChanged, this, [this] { refreshProgress(ProgressBar::Repaint::now); });
    // Signals tell only of later changes, so the state the store already has is taken here, once
    // the children exist.
    refreshRecord();
}

PlayerView::~PlayerView() = default;

void PlayerView::setClock(std::function<double()> clock)
{
    // Must not be empty: refreshProgress calls it unchecked, and an empty std::function throws
    // when called.
    m_clock = std::move(clock);
    refreshProgress();
}

QSize PlayerView::sizeHint() const
{
    return QSize(side, side);
}

QRectF PlayerView::overlayContent() const
{
    // With a side of 372 and an inset of 14 this is a 344 by 344 square starting at (14, 14).
    return QRectF(0, 0, side, side).adjusted(overlayInset, overlayInset, -overlayInset, -overlayInset);
}

bool PlayerView::showsTrack() const
{
    return m_store.now().hasTrack();
}

// Each block has its own row, so the answer changes when a track comes or goes; ask again instead
// of keeping the pointer.
ControlsRow* PlayerView::controls() const
{
    return showsTrack() ? m_trackInfo->controls() : m_idleInfo->controls();
}

ProgressBar* PlayerView::progressBar() const
{
    return m_trackInfo->progressBar();
}

void PlayerView::refreshRecord()
{
    const NowPlaying& now = m_store.now();
    const bool track = now.hasTrack();
    m_trackInfo->setRecord(now);
    // The hidden block's row is set as well, so it is already right when the blocks change places.
    for (ControlsRow* row : {m_trackInfo->controls(), m_idleInfo->controls()}) {
        row->setPlaying(now.isPlaying());
        row->setShuffle(now.shuffle);
        row->setRepeat(now.repeat);
    }
    // A position picked for one track means nothing for the next.
    if (QString key = now.trackKey(); key != m_trackKey) {
        // Records also change within a track, on a pause for instance; the key then stays equal
        // and a seek in progress survives.
        m_trackKey = std::move(key);
        progressBar()->cancelSeek();
        m_seekHold.clear();
    }
    progressBar()->setSeekable(track && now.isSeekable());
    m_trackInfo->setVisible(track);
    m_idleInfo->setVisible(!track);
    layoutOverlay();
    refreshProgress();
}

void PlayerView::refreshArtwork()
{
    // update() only schedules a paint, so several changes before the next one cost a single
    // rendering.
    m_backdropValid = false;
    update();
}

void PlayerView::refreshProgress(ProgressBar::Repaint when)
{
    // Hidden, nothing is drawn; the values are brought up to date when the view shows.
    if (!isVisible() || !showsTrack())
        return;
    const NowPlaying& now = m_store.now();
    // Read once, so the live position and the hold are worked out for the same moment.
    const double time = m_clock();
    progressBar()->setValues(m_seekHold.shown(now.livePosition(time), time), now.duration.value_or(0), when);
}

void PlayerView::seekTo(double position)
{
    const NowPlaying& now = m_store.now();
    // The hold gets the playback rate, 1 when the record names none, and 0 when not playing, as
    // the position then stands still. It starts before the store is asked to seek, so a record
    // change signalled during that call already finds it.
    m_seekHold.start(position, now.isPlaying() ? now.playbackRate.value_or(1) : 0, m_clock());
    m_seekHoldEnd.start();
    m_store.seek(position);
    refreshProgress();
}

void PlayerView::showEvent(QShowEvent* event)
{
    // Qt marks a widget visible before sending this event, so the visibility check in
    // refreshProgress passes here.
    QWidget::showEvent(event);
    refreshProgress();
}

void PlayerView::layoutOverlay()
{
    // The top bar sits at the overlay's top left; the block shown rests on its bottom edge.
    const QRectF content = overlayContent();
    if (showsTrack())
        m_trackInfo->place(content);
    else
        m_idleInfo->place(content);
}

void PlayerView::contextMenuEvent(QContextMenuEvent* event)
{
    // popup() returns at once, without waiting for a choice in a nested event loop.
    m_appMenu.menu()->popup(event->globalPos());
    event->accept();
}

// The background, idle mark and scrim.

const std::optional<QImage>& PlayerView::idleMarkImage()
{
    // A failed load is remembered too: a picture put in place later is seen only by the next
    // process.
    static const std::optional<QImage> image =
        loadIdleMark(QDir(resourceDirectory()).filePath(QStringLiteral("IdleMark.png")));
    return image;
}

std::optional<QImage> PlayerView::loadIdleMark(const QString& path)
{
    QImageReader reader(path);
    reader.setAllocationLimit(64);  // megabytes; the mark is a small picture
    // A picture that would need more than the limit fails to read, and ends as absent just like a
    // missing file.
    QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    // Used as a template: its coverage only, in white.
    QImage mask = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&mask);
    // SourceIn multiplies the white fill by the alpha already there: a half-covered pixel becomes
    // half-transparent white. A picture without transparency therefore turns into a plain white
    // rectangle.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(mask.rect(), Qt::white);
    painter.end();
    return mask;
}

void PlayerView::background(QPainter& painter, const QRectF& frame, const std::optional<QImage>& artwork,
    const std::optional<QImage>& mark)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (artwork && !artwork->isNull()) {
        // Scaled to fill, aspect kept, cropped equally on both sides of the longer axis;
        // scaled once with a smooth filter to the device pixels actually drawn.
        const qreal ratio = Painting::pixelRatio(painter);
        // The larger factor covers the frame on both axes. A 640 by 360 cover in a 372 square gets
        // max(0.58, 1.03), so it becomes about 661 by 372 and loses some 145 at the left and at
        // the right.
        const qreal scale = std::max(frame.width() / artwork->width(), frame.height() / artwork->height());
        const QSizeF scaled(artwork->width() * scale, artwork->height() * scale);
        const QImage image =
            artwork->scaled((scaled * ratio).toSize(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        const QRectF target(frame.center() - QPointF(scaled.width() / 2, scaled.height() / 2), scaled);
        // The target reaches beyond the frame on the longer axis; the clip does the cropping.
        painter.setClipRect(frame);
        painter.drawImage(target, image);
    } else {
        QLinearGradient gradient(frame.topLeft(), frame.bottomRight());
        gradient.setColorAt(0, QColor::fromRgbF(0.16f, 0.17f, 0.20f));
        gradient.setColorAt(1, QColor::fromRgbF(0.04f, 0.04f, 0.06f));
        painter.fillRect(frame, gradient);
        idleMark(painter, frame, mark);
    }
    painter.restore();
}

void PlayerView::idleMark(QPainter& painter, const QRectF& frame, const std::optional<QImage>& mark)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Multiplied, not set, so an opacity the caller has chosen still counts.
    painter.setOpacity(painter.opacity() * 0.25);
    if (mark && !mark->isNull()) {
        // The width is fixed and the height follows the picture: a 200 by 100 mark is drawn 132 by
        // 66.
        const qreal height = idleMarkWidth * mark->height() / mark->width();
        const QRectF target(frame.center() - QPointF(idleMarkWidth / 2, height / 2), QSizeF(idleMarkWidth, height));
        const qreal ratio = Painting::pixelRatio(painter);
        painter.drawImage(target,
            mark->scaled((target.size() * ratio).toSize(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    } else {
        painter.translate(frame.center());
        painter.fillPath(Symbols::glyph(u"music.note", idleMarkSymbolSize, QFont::Light), Qt::white);
    }
    painter.restore();
}

void PlayerView::scrim(QPainter& painter, const QRectF& frame)
{
    // Darkest behind the top bar and the bottom block. On a side of 372 the black fades out by
    // about y = 104, stays clear to about 167, then deepens to 0.85 at the bottom edge.
    QLinearGradient gradient(frame.topLeft(), frame.bottomLeft());
    gradient.setColorAt(0, QColor::fromRgbF(0, 0, 0, 0.45f));
    gradient.setColorAt(0.28, QColor::fromRgbF(0, 0, 0, 0));
    gradient.setColorAt(0.45, QColor::fromRgbF(0, 0, 0, 0));
    gradient.setColorAt(1, QColor::fromRgbF(0, 0, 0, 0.85f));
    painter.fillRect(frame, gradient);
}

QImage PlayerView::renderBackdrop(const std::optional<QImage>& artwork, qreal ratio)
{
    const QRectF frame(0, 0, side, side);
    QImage backdrop = Painting::transparentImage(frame.size(), ratio);
    QPainter painter(&backdrop);
    background(painter, frame, artwork, idleMarkImage());
    // Laid on before the corners are cut, so one cut shapes cover and scrim alike.
    scrim(painter, frame);
    // Cut the corners with an antialiased edge: keep only what lies inside the outline.
    // The mask covers the whole square, so pixels outside the outline are cleared too.
    QImage outline = Painting::transparentImage(frame.size(), ratio);
    QPainter outlinePainter(&outline);
    outlinePainter.setRenderHint(QPainter::Antialiasing);
    // Only the outline's alpha matters to the composition below; its colour never shows.
    outlinePainter.fillPath(Painting::continuousRoundedRect(frame, cornerRadius), Qt::black);
    outlinePainter.end();
    painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    painter.drawImage(QPointF(0, 0), outline);
    painter.end();
    return backdrop;
}

// The reference points to a member that a later call may replace, so use it at once. The coverless
// image depends on the ratio alone and is untouched by m_backdropValid.
const QImage& PlayerView::backdrop(qreal ratio)
{
    const std::optional<QImage>& artwork = m_store.artwork();
    if (!artwork || artwork->isNull()) {
        // Every track starts without a cover, so the coverless backdrop is drawn once and kept.
        if (m_idleBackdrop.isNull() || !qFuzzyCompare(m_idleBackdrop.devicePixelRatio(), ratio))
            m_idleBackdrop = renderBackdrop(std::nullopt, ratio);
        return m_idleBackdrop;
    }
    const qint64 key = artwork->cacheKey();
    // The ratio is compared with a tolerance because fractional scales are floating-point values;
    // a move to a screen of another scale brings a new rendering.
    if (!m_backdropValid || key != m_backdropKey || !qFuzzyCompare(m_backdrop.devicePixelRatio(), ratio)) {
        m_backdrop = renderBackdrop(artwork, ratio);
        m_backdropKey = key;
        m_backdropValid = true;
    }
    return m_backdrop;
}

void PlayerView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The backdrop is the bottom layer, transparent outside its outline: copied, not blended.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(QPointF(0, 0), backdrop(Painting::pixelRatio(painter)));
}
