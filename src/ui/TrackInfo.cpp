#include "TrackInfo.h"

#include "ControlsRow.h"
#include "NowPlaying.h"
#include "ProgressBar.h"
#include "TextLines.h"

#include <QFontMetricsF>
#include <QPaintEvent>
#include <QPainter>

#include <cmath>

namespace {

QFont titleFont()
{
    return Painting::interfaceFont(20, QFont::Bold);
}

QFont artistFont()
{
    return Painting::interfaceFont(14, QFont::Medium);
}

}  // namespace

TrackInfo::TrackInfo(NowPlayingStore& store, QWidget* parent)
    : InfoBlock(parent)
    , m_textGroupHeight(measureTextGroup())
    , m_progressBar(new ProgressBar(this))
    , m_controls(new ControlsRow(store, this))
    , m_shadow(textShadow)
{
}

void TrackInfo::setRecord(const NowPlaying& record)
{
    QString title = record.title.value_or(QString());
    // The record's artist as it is; the fallback stands in for an absent one only.
    QString artist = record.artist.value_or(tr("Unknown Artist"));
    if (title == m_title && artist == m_artist)
        return;
    m_title = std::move(title);
    m_artist = std::move(artist);
    rewrapTexts();
}

void TrackInfo::rewrapTexts()
{
    m_titleLines = TextLines::wrap(m_title, titleFont(), blockWidth(), titleLineLimit);
    const QString artist = TextLines::visiblePart(m_artist, blockWidth(), 1);
    m_artistLine =
        QFontMetricsF(artistFont()).elidedText(QString(artist).replace(u'\n', u' '), Qt::ElideRight, blockWidth());
    m_textGroupHeight = measureTextGroup();
    m_shadow.invalidate();
    update();
}

qreal TrackInfo::measureTextGroup() const
{
    const qreal titleLine = QFontMetricsF(titleFont()).height();
    return titleLine * qreal(std::max<qsizetype>(1, m_titleLines.size())) + lineSpacing
        + QFontMetricsF(artistFont()).height();
}

qreal TrackInfo::blockHeight() const
{
    return textGroupHeight() + spacing + ProgressBar::preferredHeight() + spacing + ControlsRow::rowHeight;
}

void TrackInfo::layoutChildren()
{
    const qreal top = origin().y() + textGroupHeight() + spacing;
    // The bar sits on a whole pixel.
    const QRect bar = QRectF(origin().x(), std::round(top), blockWidth(), ProgressBar::barHeight).toAlignedRect();
    m_progressBar->place(bar.topLeft(), bar.width());
    m_controls->place(
        QRectF(origin().x(), top + ProgressBar::preferredHeight() + spacing, blockWidth(), ControlsRow::rowHeight));
}

void TrackInfo::paintTexts(QPainter& painter) const
{
    const QFont title = titleFont();
    const QFont artist = artistFont();
    const QFontMetricsF titleMetrics(title);
    std::vector<TextLines::Line> lines;
    qreal y = origin().y();
    for (const QString& line : m_titleLines) {
        lines.push_back({line, title, Qt::white, {origin().x(), y + titleMetrics.ascent()}});
        y += titleMetrics.height();
    }
    if (m_titleLines.isEmpty())
        y += titleMetrics.height();
    y += lineSpacing;
    lines.push_back(
        {m_artistLine, artist, QColor::fromRgbF(1, 1, 1, 0.75f), {origin().x(), y + QFontMetricsF(artist).ascent()}});
    TextLines::draw(painter, lines);
}

void TrackInfo::paintEvent(QPaintEvent* event)
{
    // The texts and their shadow; a repaint of the progress bar below leaves them alone.
    const QRectF group(origin(), QSizeF(blockWidth(), textGroupHeight()));
    if (!event->rect().intersects(group.adjusted(-bleed, -bleed, bleed, bleed).toAlignedRect()))
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    m_shadow.paint(painter, group, [this](QPainter& p) { paintTexts(p); });
    paintTexts(painter);
}
