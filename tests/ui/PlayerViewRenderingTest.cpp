#include "ArtworkFixture.h"
#include "PlayerViewFixture.h"
#include "ProgressBar.h"
#include "TrackInfo.h"
#include "Wait.h"

#include <QPaintEvent>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

namespace {

// Colours are compared in 8-bit channels, allowing for rounding and dithering.
constexpr int tolerance = 3;

::testing::AssertionResult near(QColor actual, QColor expected)
{
    const int d = std::max({std::abs(actual.red() - expected.red()), std::abs(actual.green() - expected.green()),
        std::abs(actual.blue() - expected.blue()), std::abs(actual.alpha() - expected.alpha())});
    if (d <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got " << actual.name(QColor::HexArgb).toStdString() << ", expected "
                                         << expected.name(QColor::HexArgb).toStdString();
}

// The scrim's darkness at a height of the 372-point square.
double scrimAlpha(double y)
{
    const double t = y / PlayerView::side;
    if (t <= 0.28)
        return 0.45 * (1 - t / 0.28);
    if (t <= 0.45)
        return 0;
    return 0.85 * (t - 0.45) / 0.55;
}

QColor darkened(double r, double g, double b, double y)
{
    const double keep = 1 - scrimAlpha(y);
    return QColor::fromRgbF(float(r * keep), float(g * keep), float(b * keep));
}

using PlayerViewRendering = PlayerViewFixture;

TEST_F(PlayerViewRendering, GradientFromTopLeftToBottomRightUnderTheScrim)
{
    show(track(QStringLiteral("Song")));
    const QImage image = render();
    // Away from the texts, buttons and idle mark: near the top-left and bottom-right corners.
    for (const QPoint p : {QPoint(70, 24), QPoint(355, 300)}) {
        const double t = (p.x() + 0.5 + p.y() + 0.5) / (2.0 * PlayerView::side);
        const QColor expected =
            darkened(0.16 + (0.04 - 0.16) * t, 0.17 + (0.04 - 0.17) * t, 0.20 + (0.06 - 0.20) * t, p.y() + 0.5);
        EXPECT_TRUE(near(image.pixelColor(p), expected)) << p.x() << "," << p.y();
    }
}

TEST_F(PlayerViewRendering, ScrimDarkensTheTopAndMoreTheBottomAndLeavesTheMiddleBandClear)
{
    QImage grey(600, 600, QImage::Format_RGB32);
    grey.fill(QColor(200, 200, 200));
    show(NowPlaying::idle, grey);
    const QImage image = render();
    for (const int y : {1, 60, 120, 160, 250, 368}) {
        const double g = 200 / 255.0;
        EXPECT_TRUE(near(image.pixelColor(100, y), darkened(g, g, g, y + 0.5))) << "y " << y;
    }
}

TEST_F(PlayerViewRendering, EachChangeOfCoverRedrawsTheBackground)
{
    // Covers and their absence in turn, as track changes bring them: none may linger.
    const auto cover = [](QColor colour) {
        QImage image(300, 300, QImage::Format_RGB32);
        image.fill(colour);
        return image;
    };
    const QPoint middle(100, 186);
    const double t = (middle.x() + 0.5 + middle.y() + 0.5) / (2.0 * PlayerView::side);
    const QColor gradient =
        darkened(0.16 + (0.04 - 0.16) * t, 0.17 + (0.04 - 0.17) * t, 0.20 + (0.06 - 0.20) * t, 186.5);
    const std::vector<std::pair<std::optional<QImage>, QColor>> steps{{cover(Qt::red), darkened(1, 0, 0, 186.5)},
        {std::nullopt, gradient}, {cover(Qt::blue), darkened(0, 0, 1, 186.5)},
        {cover(Qt::green), darkened(0, 1, 0, 186.5)}, {std::nullopt, gradient},
        {cover(Qt::red), darkened(1, 0, 0, 186.5)}};
    for (std::size_t i = 0; i < steps.size(); ++i) {
        show(track(QStringLiteral("Song %1").arg(i)), steps[i].first);
        EXPECT_TRUE(near(render().pixelColor(middle), steps[i].second)) << "step " << i;
    }
}

TEST_F(PlayerViewRendering, CornersCutAlongTheRoundedOutline)
{
    const QImage image = render();
    for (const QPoint outside :
        {QPoint(0, 0), QPoint(2, 2), QPoint(371, 0), QPoint(369, 2), QPoint(0, 371), QPoint(371, 371)})
        EXPECT_EQ(image.pixelColor(outside).alpha(), 0) << outside.x() << "," << outside.y();
    for (const QPoint inside :
        {QPoint(186, 0), QPoint(0, 186), QPoint(371, 186), QPoint(186, 371), QPoint(8, 8), QPoint(0, 30)})
        EXPECT_EQ(image.pixelColor(inside).alpha(), 255) << inside.x() << "," << inside.y();
}

TEST_F(PlayerViewRendering, WideArtworkFillsTheSquareCroppedToItsCentre)
{
    // Three bands: only the middle one (150–450) may show once scaled to 744 × 372 and cropped.
    QImage cover(600, 300, QImage::Format_RGB32);
    cover.fill(Qt::red);
    for (int y = 0; y < 300; ++y)
        for (int x = 150; x < 450; ++x)
            cover.setPixelColor(x, y, x < 450 ? QColor(Qt::green) : QColor(Qt::blue));
    for (int y = 0; y < 300; ++y)
        for (int x = 450; x < 600; ++x)
            cover.setPixelColor(x, y, Qt::blue);
    show(track(QStringLiteral("Song")), cover);
    for (const qreal ratio : {1.0, 2.0}) {
        const QImage image = render(ratio);
        ASSERT_EQ(image.size(), QSize(PlayerView::side, PlayerView::side) * ratio);
        for (const int x : {3, 186, 368}) {
            const QPoint p = (QPointF(x, 150) * ratio).toPoint();
            EXPECT_TRUE(near(image.pixelColor(p), darkened(0, 1, 0, 150.5))) << "x " << x << " at " << ratio << "x";
        }
    }
}

TEST_F(PlayerViewRendering, IdleMarkIsThePictureAsAFaintWhiteTemplateElseTheNoteSymbol)
{
    auto drawnMark = [](const std::optional<QImage>& mark) {
        QImage drawn = Painting::transparentImage(QSizeF(PlayerView::side, PlayerView::side), 1);
        QPainter painter(&drawn);
        PlayerView::idleMark(painter, QRectF(0, 0, PlayerView::side, PlayerView::side), mark);
        return drawn;
    };

    // A red 500 × 250 picture: drawn 132 × 66, centred, white at 0.25 whatever its colours.
    QTemporaryDir directory;
    const QString path = directory.filePath(QStringLiteral("IdleMark.png"));
    ASSERT_TRUE(QImage::fromData(pngBytes(500, 250, Qt::red)).save(path));
    const std::optional<QImage> mark = PlayerView::loadIdleMark(path);
    ASSERT_TRUE(mark.has_value());
    const QImage picture = drawnMark(mark);
    for (const QPoint inside : {QPoint(186, 186), QPoint(186 - 65, 186 - 32), QPoint(186 + 65, 186 + 32)})
        EXPECT_TRUE(near(picture.pixelColor(inside), QColor(255, 255, 255, 64))) << inside.x() << "," << inside.y();
    for (const QPoint outside : {QPoint(186 - 67, 186), QPoint(186, 186 - 34), QPoint(186 + 67, 186 + 34)})
        EXPECT_EQ(picture.pixelColor(outside).alpha(), 0) << outside.x() << "," << outside.y();

    // Missing or unreadable: the note symbol of about 56 points, as faint, centred.
    EXPECT_FALSE(PlayerView::loadIdleMark(directory.filePath(QStringLiteral("missing.png"))).has_value());
    const QImage note = drawnMark(std::nullopt);
    QRect covered;
    for (int y = 0; y < PlayerView::side; ++y)
        for (int x = 0; x < PlayerView::side; ++x)
            if (const int alpha = note.pixelColor(x, y).alpha(); alpha > 0) {
                covered |= QRect(x, y, 1, 1);
                EXPECT_LE(alpha, 65);
            }
    EXPECT_GT(covered.height(), 40);
    EXPECT_LE(covered.height(), 56);
    EXPECT_NEAR(covered.center().x(), 186, 2);
    EXPECT_NEAR(covered.center().y(), 186, 2);
}

// Records the areas repainted in a widget and its children, in the widget's coordinates.
class RepaintRecorder : public QObject {
public:
    explicit RepaintRecorder(QWidget* root)
        : m_root(root)
    {
        root->installEventFilter(this);
        for (QWidget* child : root->findChildren<QWidget*>())
            child->installEventFilter(this);
    }
    QRegion painted;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            auto* widget = static_cast<QWidget*>(watched);
            painted += static_cast<QPaintEvent*>(event)->region().translated(widget->mapTo(m_root, QPoint(0, 0)));
        }
        return false;
    }

private:
    QWidget* m_root;
};

TEST_F(PlayerViewRendering, ClockTickRepaintsOnlyTheProgressBar)
{
    NowPlaying playing = track(QStringLiteral("Song"), QStringLiteral("Artist"), true);
    show(playing);
    double now = *playing.timestamp;
    view.setClock([&now] { return now; });
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    QCoreApplication::processEvents();

    RepaintRecorder recorder(&view);
    now += 1;
    view.setClock([&now] { return now; });
    ASSERT_TRUE(waitUntil([&] { return !recorder.painted.isEmpty(); }));
    const ProgressBar* bar = view.progressBar();
    EXPECT_EQ(bar->elapsedText(), u"0:51");
    const QRect barArea(bar->mapTo(&view, QPoint(0, 0)), bar->size());
    EXPECT_TRUE(barArea.contains(recorder.painted.boundingRect())) << "painted beyond the bar";
}

// The screen's copy of a window has no alpha: the window as it would show over black.
QImage overBlack(const QImage& image)
{
    QImage flat(image.size(), QImage::Format_RGB32);
    flat.fill(Qt::black);
    QPainter(&flat).drawImage(0, 0, image);
    return flat;
}

// Each tick repaints only the stretch of bar and the characters that changed: what the
// window then holds must be what painting it whole gives, with the knob shown or not.
TEST_F(PlayerViewRendering, AfterEachTickTheWindowHoldsWhatAWholePaintDraws)
{
    NowPlaying playing = track(QStringLiteral("Song"), QStringLiteral("Artist"), true);
    playing.duration = 700;
    playing.elapsed = 0;
    playing.canSeek = true;
    show(playing);
    double now = *playing.timestamp;
    view.setClock([&now] { return now; });
    view.show();
    view.activateWindow();  // hover reaches the active window
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    const ProgressBar* bar = view.progressBar();
    // Positions in seconds: the fill narrower than the bar is high, one tick after another,
    // a minute and ten minutes passed, and back to a shorter time.
    const std::vector<double> positions{0, 1, 2, 3, 58, 59, 60, 61, 599, 600, 601, 5, 699, 700};
    for (const bool knob : {false, true}) {
        if (knob) {
            const QRectF rect = bar->barRect();
            QTest::mouseMove(view.windowHandle(), QPoint(1, 1));  // entering the bar from elsewhere
            QTest::mouseMove(view.windowHandle(), bar->mapTo(&view, rect.center()).toPoint());
            ASSERT_TRUE(bar->showsKnob());
        }
        // The store's tick is on screen as soon as it is handled; any other change after the
        // next pass of the event loop.
        for (const bool storeTick : {true, false}) {
            for (const double position : positions) {
                SCOPED_TRACE(std::string(knob ? "knob at " : "at ") + std::to_string(position)
                    + (storeTick ? " by the store's tick" : " by a new clock"));
                now = *playing.timestamp + position;
                if (storeTick) {
                    emit store.tickChanged(now);  // as the store's clock does every second
                } else {
                    view.setClock([&now] { return now; });
                    QCoreApplication::processEvents();
                }
                const QImage shown = overBlack(view.screen()->grabWindow(view.winId()).toImage());
                const QImage whole = overBlack(view.grab().toImage());
                ASSERT_EQ(shown.size(), whole.size());
                EXPECT_TRUE(shown == whole) << "the window differs from a whole paint";
            }
        }
    }
}

}  // namespace
