#include "ControlButton.h"
#include "ControlsRow.h"
#include "IdleInfo.h"
#include "Painting.h"
#include "PlayerViewFixture.h"
#include "QtPrinters.h"
#include "TopBarButton.h"
#include "TrackInfo.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QVBoxLayout>

namespace {

class PlayerViewLayout : public PlayerViewFixture {
protected:
    // The frames of the row shown, in the view's coordinates.
    std::vector<QRectF> buttonFrames() const
    {
        std::vector<QRectF> frames;
        const ControlsRow* row = view.controls();
        for (const ControlButton* button : row->buttons())
            frames.push_back(button->frame().translated(row->mapTo(&view, QPoint(0, 0))));
        return frames;
    }
};

TEST_F(PlayerViewLayout, RowOfFiveCentredAtTheBottomInBothBlocks)
{
    for (const NowPlaying& record : {track(QStringLiteral("Song")), NowPlaying::idle}) {
        show(record);
        view.show();
        const std::vector<QRectF> frames = buttonFrames();
        ASSERT_EQ(frames.size(), 5u);
        const std::vector<qreal> sides{29, 33, 44, 33, 29};
        for (std::size_t i = 0; i < frames.size(); ++i) {
            EXPECT_EQ(frames[i].width(), sides[i]) << i;
            EXPECT_EQ(frames[i].height(), sides[i]) << i;
            EXPECT_EQ(frames[i].center().y(), frames[2].center().y()) << "vertically centred, button " << i;
            if (i > 0) {
                EXPECT_EQ(frames[i].left() - frames[i - 1].right(), 24) << "gap before button " << i;
            }
        }
        // 264 wide, centred in the panel; the 44-point frame rests on the overlay's bottom
        // edge (372 - 14) below 4 points of padding.
        EXPECT_EQ(frames.back().right() - frames.front().left(), 264);
        EXPECT_EQ(frames.front().left() + 132, 186);
        EXPECT_EQ(frames[2].bottom(), 358);
        EXPECT_EQ(frames[2].top(), 358 - 48 + 4);
        // Each button's widget covers its frame (clicks and hover anywhere in the square).
        const ControlsRow* row = view.controls();
        for (const ControlButton* button : row->buttons())
            EXPECT_EQ(QRectF(button->geometry()), button->frame().toRect()) << button->label().toStdString();
    }
}

TEST_F(PlayerViewLayout, OpenTidalCircleAtTheTopLeft)
{
    view.show();
    EXPECT_EQ(view.topBar()->geometry(), QRect(14, 14, 28, 28));
    EXPECT_EQ(view.topBar()->toolTip(), u"Open TIDAL");
    EXPECT_EQ(view.topBar()->accessibleName(), u"Open TIDAL");
}

TEST_F(PlayerViewLayout, AlwaysSquareOfSide372WhateverTheHostOffers)
{
    for (const QSize offered : {QSize(600, 500), QSize(200, 150)}) {
        QWidget host;
        auto* layout = new QVBoxLayout(&host);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* hosted = new PlayerView(store, appMenu, &host);
        layout->addWidget(hosted);
        host.resize(offered);
        host.show();
        EXPECT_EQ(hosted->size(), QSize(PlayerView::side, PlayerView::side)) << offered.width();
        EXPECT_EQ(hosted->sizeHint(), QSize(PlayerView::side, PlayerView::side));
    }
}

TEST_F(PlayerViewLayout, TitleCutToTwoLinesAndArtistToOne)
{
    const QString title = QStringLiteral("An Extraordinarily Long Title That Goes On And On Across The Panel "
                                         "Far Beyond Two Lines Of Bold Text");
    const QString artist = QStringLiteral("The Artist Whose Name Is Far Too Long To Fit On A Single Line Here");
    show(track(title, artist));
    view.show();
    const QStringList lines = view.trackInfo()->titleLines();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(title.startsWith(lines[0] + u' '));
    EXPECT_TRUE(lines[1].endsWith(u'\u2026'));
    EXPECT_TRUE(view.trackInfo()->artistLine().endsWith(u'\u2026'));
    EXPECT_TRUE(artist.startsWith(view.trackInfo()->artistLine().chopped(1).trimmed()));
    const QFontMetricsF titleMetrics(Painting::interfaceFont(20, QFont::Bold));
    for (const QString& line : lines)
        EXPECT_LE(titleMetrics.horizontalAdvance(line), 344);
    EXPECT_LE(
        QFontMetricsF(Painting::interfaceFont(14, QFont::Medium)).horizontalAdvance(view.trackInfo()->artistLine()),
        344);
}

// Millions of characters, more than Qt's layout can measure: only what can show is laid
// out, so the lines are cut as for any long text.
TEST_F(PlayerViewLayout, HugeTextsAreStillCutWithAnEllipsis)
{
    const QString words[] = {QStringLiteral("Harbour Lights "),
        QStringLiteral("\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD ")};
    const QFontMetricsF titleMetrics(Painting::interfaceFont(20, QFont::Bold));
    for (const QString& word : words) {
        SCOPED_TRACE(word.toStdString());
        const QString huge = word.repeated(3'000'000 / word.size());
        show(track(huge, huge));
        view.show();
        const QStringList lines = view.trackInfo()->titleLines();
        ASSERT_EQ(lines.size(), 2);
        EXPECT_TRUE(huge.startsWith(lines[0]));
        EXPECT_TRUE(lines[1].endsWith(u'\u2026'));
        for (const QString& line : lines)
            EXPECT_LE(titleMetrics.horizontalAdvance(line), 344);
        EXPECT_TRUE(view.trackInfo()->artistLine().endsWith(u'\u2026'));
        EXPECT_LE(
            QFontMetricsF(Painting::interfaceFont(14, QFont::Medium)).horizontalAdvance(view.trackInfo()->artistLine()),
            344);
    }
}

TEST_F(PlayerViewLayout, ShortTextsShownWholeAndAnAbsentArtistIsUnknown)
{
    show(track(QStringLiteral("Short"), std::nullopt));
    view.show();
    EXPECT_EQ(view.trackInfo()->titleLines(), QStringList{QStringLiteral("Short")});
    EXPECT_EQ(view.trackInfo()->artistLine(), u"Unknown Artist");
}

TEST_F(PlayerViewLayout, TextsThatLookLikeMarkupShowAsTheirCharacters)
{
    // The panel draws player texts itself, as plain text; a label of Qt's own would read
    // them as rich text unless told otherwise.
    for (const QString& text : {QStringLiteral("<b>x</b>"), QStringLiteral("a & b"),
             QStringLiteral("<img src=\"/nonexistent\">"), QStringLiteral("x < y"), QStringLiteral("&lt;\"'")}) {
        show(track(text, text));
        view.show();
        EXPECT_EQ(view.trackInfo()->titleLines().join(QString()), text);
        EXPECT_EQ(view.trackInfo()->artistLine(), text);
    }
    for (const QLabel* label : view.findChildren<QLabel*>())
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->objectName().toStdString();
}

TEST_F(PlayerViewLayout, BlockFollowsTheTitleAndPlayPauseFollowsThePlayingFlag)
{
    struct Case {
        NowPlaying record;
        bool track;
        const char* symbol;
        const char* label;
    };
    NowPlaying playingWithoutTitle = NowPlaying::idle;
    playingWithoutTitle.playing = true;
    const std::vector<Case> cases{
        {NowPlaying::idle, false, "play.fill", "Play"},
        {playingWithoutTitle, false, "pause.fill", "Pause"},
        {track(QStringLiteral("Song"), QStringLiteral("A"), true), true, "pause.fill", "Pause"},
        {track(QStringLiteral("Song"), QStringLiteral("A"), false), true, "play.fill", "Play"},
    };
    view.show();
    for (const Case& c : cases) {
        show(c.record);
        EXPECT_EQ(view.showsTrack(), c.track);
        EXPECT_EQ(view.trackInfo()->isVisible(), c.track);
        EXPECT_EQ(view.idleInfo()->isVisible(), !c.track);
        const ControlButton* playPause = view.controls()->buttons()[2];
        EXPECT_EQ(playPause->system(), QString::fromLatin1(c.symbol));
        EXPECT_EQ(playPause->accessibleName(), QString::fromLatin1(c.label));
    }
    EXPECT_EQ(view.idleInfo()->headingLines(), QStringList{QStringLiteral("Nothing playing")});
    EXPECT_EQ(view.idleInfo()->hintLines(), QStringList{QStringLiteral("Start a track in TIDAL")});
    EXPECT_EQ(view.idleInfo()->controls()->groupOpacity(), 0.85);
}

}  // namespace
