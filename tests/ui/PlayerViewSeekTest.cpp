// Seeking on the progress bar, through real mouse and key events on the shown view, down
// to the seek TIDAL is asked for.

#include "JsonFixture.h"
#include "PlayerViewDescription.h"
#include "PlayerViewFixture.h"
#include "Progress.h"
#include "ProgressBar.h"
#include "QtPrinters.h"
#include "Wait.h"

#include <QApplication>
#include <QMenu>
#include <QTest>

#include <algorithm>

namespace {

constexpr int tidalProcess = 4242;

class PlayerViewSeek : public PlayerViewFixture {
protected:
    void SetUp() override
    {
        remote->seeks = true;
        remote->readinessNow = TidalRemote::Readiness::ready;
        workspace->running[TidalIdentity::bundleIdentifier] = {{tidalProcess}};
        view.show();
        view.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    }

    // Paused at 0:50 of 3:20, as TIDAL's track 77 unless told.
    static NowPlaying seekable(QString title = QStringLiteral("Song"), QString id = QStringLiteral("77"))
    {
        NowPlaying record = track(std::move(title));
        record.contentItemIdentifier = std::move(id);
        record.canSeek = true;
        return record;
    }

    // The point of the view at `fraction` of the bar's length, `below` points under its middle.
    QPoint onBar(double fraction, qreal below = 0) const
    {
        const ProgressBar* bar = view.progressBar();
        const QRectF rect = bar->barRect();
        const QPointF inBar(rect.left() + fraction * rect.width(), rect.center().y() + below);
        return bar->mapTo(&view, inBar).toPoint();
    }

    QWindow* window() { return view.windowHandle(); }

    std::vector<QString> seeks() const
    {
        std::vector<QString> found;
        for (const QString& press : remote->presses()) {
            if (press.startsWith(u"remote:seek"))
                found.push_back(press);
        }
        return found;
    }

    // Waits for the seeks asked for so far to reach TIDAL: exactly `expected`, in order.
    void expectSeeks(const std::vector<QString>& expected)
    {
        EXPECT_TRUE(waitUntil([&] { return seeks().size() >= expected.size(); }));
        EXPECT_EQ(seeks(), expected);
    }

    static QString seekTo(int seconds) { return QStringLiteral("remote:seek %1 77@%2").arg(seconds).arg(tidalProcess); }
};

// The hit area is 16 high about the bar's middle and reaches past its ends.
TEST_F(PlayerViewSeek, AClickOnOrNearTheBarSeeksToThatPoint)
{
    struct Case {
        double fraction;
        qreal below;
        int seconds;
    };
    const Case cases[] = {{0.5, 0, 100}, {0.25, -7, 50}, {0.75, 7, 150}, {1.02, 0, 200}, {-0.01, 0, 0}};
    std::vector<QString> expected;
    for (const Case& c : cases) {
        show(seekable());
        QTest::mouseClick(window(), Qt::LeftButton, {}, onBar(c.fraction, c.below));
        expected.push_back(seekTo(c.seconds));
        expectSeeks(expected);
        // Held at the pick until the player's record follows.
        EXPECT_EQ(view.progressBar()->elapsedText(), Progress::timeString(c.seconds)) << c.fraction;
    }
}

TEST_F(PlayerViewSeek, DraggingMovesTheFillAndTimeAndSeeksOnceOnRelease)
{
    show(seekable());
    const ProgressBar* bar = view.progressBar();
    QTest::mousePress(window(), Qt::LeftButton, {}, onBar(0.25));
    EXPECT_TRUE(bar->showsKnob());
    EXPECT_EQ(bar->elapsedText(), u"0:50");
    QTest::mouseMove(window(), onBar(0.5));
    EXPECT_EQ(bar->elapsedText(), u"1:40");
    EXPECT_DOUBLE_EQ(bar->fraction(), 0.5);
    // Far below the bar the pointer still leads, along the bar's length only.
    QTest::mouseMove(window(), onBar(0.75, 60));
    EXPECT_EQ(bar->elapsedText(), u"2:30");
    EXPECT_TRUE(seeks().empty());
    QTest::mouseRelease(window(), Qt::LeftButton, {}, onBar(0.75, 60));
    expectSeeks({seekTo(150)});
    EXPECT_EQ(bar->elapsedText(), u"2:30");
    EXPECT_FALSE(bar->showsKnob());  // released away from the bar
}

// No seek leaves for a gesture that was called off; a later click shows TIDAL got none.
TEST_F(PlayerViewSeek, EscapeOrALostTrackCallsTheGestureOff)
{
    struct Case {
        const char* name;
        std::function<void()> interrupt;
    };
    const Case cases[] = {
        {"escape", [this] { QTest::keyClick(window(), Qt::Key_Escape); }},
        {"no longer seekable",
            [this] {
                NowPlaying record = seekable();
                record.canSeek = false;
                show(record);
            }},
        {"another track", [this] { show(seekable(QStringLiteral("Next Song"), QStringLiteral("78"))); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        show(seekable());
        QTest::mousePress(window(), Qt::LeftButton, {}, onBar(0.25));
        QTest::mouseMove(window(), onBar(0.5));
        ASSERT_EQ(view.progressBar()->elapsedText(), u"1:40");
        c.interrupt();
        EXPECT_FALSE(view.progressBar()->dragging());
        EXPECT_EQ(view.progressBar()->elapsedText(), u"0:50");
        QTest::mouseRelease(window(), Qt::LeftButton, {}, onBar(0.5));
        EXPECT_EQ(view.progressBar()->elapsedText(), u"0:50");
    }
    show(seekable());
    QTest::mouseClick(window(), Qt::LeftButton, {}, onBar(0.75));
    expectSeeks({seekTo(150)});
}

// Without a position to set, the bar is as it always was: no knob, no hand, and presses go
// through to the view.
TEST_F(PlayerViewSeek, ABarThatCannotSeekTakesNoInput)
{
    NowPlaying noCanSeek = seekable();
    noCanSeek.canSeek = false;
    NowPlaying noDuration = seekable();
    noDuration.duration.reset();
    NowPlaying zeroDuration = seekable();
    zeroDuration.duration = 0;
    for (const NowPlaying& record : {noCanSeek, noDuration, zeroDuration}) {
        show(record);
        const ProgressBar* bar = view.progressBar();
        EXPECT_FALSE(describePlayerView(view)["progress"].toObject()["seekable"].toBool());
        EXPECT_NE(view.childAt(onBar(0.5)), bar);
        QTest::mouseMove(window(), onBar(0.5));
        EXPECT_FALSE(bar->showsKnob());
        EXPECT_FALSE(bar->testAttribute(Qt::WA_SetCursor));
        QTest::mouseClick(window(), Qt::LeftButton, {}, onBar(0.5));
        EXPECT_FALSE(bar->dragging());
        EXPECT_EQ(bar->elapsedText(), u"0:50");
    }
    show(seekable());
    EXPECT_TRUE(describePlayerView(view)["progress"].toObject()["seekable"].toBool());
    QTest::mouseClick(window(), Qt::LeftButton, {}, onBar(0.75));
    expectSeeks({seekTo(150)});
}

// A length past any track's, as a player may report (the largest 64-bit count of
// microseconds), is no length: the labels show none rather than billions of minutes, and
// the bar does not seek in it. The longest length still shows.
TEST_F(PlayerViewSeek, ALengthPastTheLongestTrackShowsAsNone)
{
    const ParsedPayload absurd(R"({"bundleIdentifier":"com.tidal.desktop","title":"Song","canSeek":true,
        "duration":9223372036854.775807,"elapsedTime":9223372036854.775807})");
    show(NowPlaying::from(absurd.payload()));
    const ProgressBar* bar = view.progressBar();
    EXPECT_EQ(bar->totalText(), u"0:00");
    EXPECT_EQ(bar->elapsedText(), u"0:00");
    EXPECT_FALSE(bar->isSeekable());

    const ParsedPayload longest(R"({"bundleIdentifier":"com.tidal.desktop","title":"Song","canSeek":true,
        "duration":604800,"elapsedTime":604800})");
    show(NowPlaying::from(longest.payload()));
    EXPECT_EQ(bar->totalText(), u"10080:00");
    EXPECT_EQ(bar->elapsedText(), u"10080:00");
    EXPECT_TRUE(bar->isSeekable());
}

TEST_F(PlayerViewSeek, HoveringASeekableBarShowsTheKnobAndAPointingHand)
{
    show(seekable());
    const ProgressBar* bar = view.progressBar();
    QTest::mouseMove(window(), onBar(0.5, -7));
    EXPECT_TRUE(bar->showsKnob());
    EXPECT_EQ(bar->cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseMove(window(), onBar(0.5, -30));
    EXPECT_FALSE(bar->showsKnob());
    EXPECT_NE(view.childAt(onBar(0.5, -30)), bar);
}

// The right button is not the bar's: the panel's menu opens over it.
TEST_F(PlayerViewSeek, ARightPressOverTheBarOpensThePanelsMenu)
{
    show(seekable());
    QTest::mouseClick(window(), Qt::RightButton, {}, onBar(0.5));
    EXPECT_TRUE(waitUntil([] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr; }));
    if (QWidget* menu = QApplication::activePopupWidget())
        menu->close();
    EXPECT_FALSE(view.progressBar()->dragging());
}

}  // namespace
