// vellum's panel on a display of two screens, side by side or stacked, whose second screen
// holds a real tray host's bar (xfce4-panel's Status Tray, which activates the item with
// the click's point, or its indicator plugin, which shows the item's menu). The screens are RandR 1.5 monitors on one
// Xvfb, which Qt's xcb platform makes two QScreens of; the item is clicked with real X input (xdotool) and the panel is
// judged where the X server maps it: on the item's screen, beside the item, clear of the bar and whole.

#include "DesktopSession.h"
#include "Openbox.h"
#include "PlayerView.h"
#include "PointerInput.h"
#include "QtPrinters.h"
#include "TrayHost.h"
#include "VellumProgram.h"
#include "Wait.h"
#include "X11Probe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

using namespace std::chrono_literals;

// The panel's distance from the screen's sides and from the bar, in Qt's logical pixels.
constexpr int sideMargin = 8;
constexpr int gapToBar = 6;
// Rounding between device and logical pixels, and the host's click point inside the icon.
constexpr int slack = 2;

constexpr QRect firstScreen(0, 0, 1280, 800);
// The icon size of the host's bar at scale 1, which the icon's mark fits in.
constexpr int barIconSize = 16;

struct ScreensCase {
    const char* name;
    QRect second;  // the screen with the bar, in root (device) pixels
    TrayHost::Edge edge;
    int firstScale = 1;  // vellum's scale factor on each screen
    int secondScale = 1;
    int hostScale = 1;  // the host's (GTK's: one for every screen on X11)
    // The Status Tray activates the item with the click's point; the Ayatana host shows the
    // item's menu, whose first entry opens the panel beside the bar where the pointer was.
    TrayHost::Kind host = TrayHost::Kind::XfceSystray;
};

const ScreensCase screensCases[] = {
    {"SideBySide", {1280, 0, 1280, 800}, TrayHost::Edge::Top},
    // A bar between the screens, where no strut can reserve its room.
    {"StackedBarOnTopOfTheLowerScreen", {0, 800, 1280, 800}, TrayHost::Edge::Top},
    {"StackedBarAtTheBottom", {0, 800, 1280, 800}, TrayHost::Edge::Bottom},
    // A dense screen beside an ordinary one: Qt draws the second screen at twice the
    // density, the host at one; then both at two, as a user of such a screen sets GTK too.
    {"SideBySideSecondAtScaleTwo", {1280, 0, 2560, 1600}, TrayHost::Edge::Top, 1, 2, 1},
    {"SideBySideBothAtScaleTwo", {1280, 0, 2560, 1600}, TrayHost::Edge::Top, 2, 2, 2},
    {"SideBySideThroughTheItemsMenu", {1280, 0, 1280, 800}, TrayHost::Edge::Top, 1, 1, 1, TrayHost::Kind::Ayatana},
};

void PrintTo(const ScreensCase& screens, std::ostream* out)
{
    *out << screens.name;
}

// The first screen is the primary one, so a panel that opens on the primary screen rather
// than the item's shows.
QList<VirtualDisplay::Monitor> monitorsOf(const ScreensCase& screens)
{
    return {{QStringLiteral("FIRST"), firstScreen, false}, {QStringLiteral("SECOND"), screens.second, true}};
}

class TwoScreensTest : public ::testing::TestWithParam<ScreensCase> {
protected:
    // A window manager, as every desktop with a tray has: it keeps the bar's room (its
    // strut) out of the other windows' area.
    void SetUp() override
    {
        ASSERT_TRUE(session.isRunning()) << "Xvfb, xrandr, dbus-daemon or at-spi2-core is missing";
        ASSERT_TRUE(x11.isConnected());
        ASSERT_TRUE(windowManager.start()) << "openbox is missing";
    }

    void TearDown() override
    {
        VellumProgram::end(vellum);
        host.reset();
    }

    std::optional<QRect> panel(QSize size)
    {
        for (const X11Probe::Window& window : x11.visibleWindowsAnywhere(vellum.processId())) {
            if (window.geometry.size() == size)
                return window.geometry;
        }
        return std::nullopt;
    }

    DesktopSession session{monitorsOf(GetParam())};
    X11Probe x11;
    Openbox windowManager;  // ends after the host
    std::unique_ptr<TrayHost> host;
    QProcess vellum;
};

TEST_P(TwoScreensTest, ThePanelOpensBesideTheItemWholeOnItsScreen)
{
    const ScreensCase screens = GetParam();
    host = std::make_unique<TrayHost>(screens.host, TrayHost::Bar::Default, screens.edge, screens.hostScale);
    ASSERT_TRUE(host->start()) << host->failure().toStdString();
    const QRect bar = *host->bar();
    ASSERT_TRUE(screens.second.contains(bar)) << "the bar at " << text(bar);

    QProcessEnvironment environment = VellumProgram::environment();
    environment.insert(QStringLiteral("QT_SCREEN_SCALE_FACTORS"),
        QStringLiteral("FIRST=%1;SECOND=%2").arg(screens.firstScale).arg(screens.secondScale));
    ASSERT_TRUE(VellumProgram::start(vellum, environment));
    const std::optional<QRect> icon = host->waitForIcon();
    ASSERT_TRUE(icon) << "nothing drawn on the host's bar";
    if (screens.hostScale != 1) {
        EXPECT_GT(icon->height(), barIconSize) << "the host draws the icon at its scale, " << text(*icon);
    }

    if (screens.host == TrayHost::Kind::Ayatana) {
        const std::optional<QPoint> showPlayer = host->firstMenuEntryAfterClick(icon->center(), 1);
        ASSERT_TRUE(showPlayer) << "no menu from a click on the item";
        PointerInput::click(*showPlayer);
    } else {
        PointerInput::click(icon->center());
    }
    const int scale = screens.secondScale;
    // At scale 2 the panel is drawn with twice as many device pixels, not stretched.
    const QSize size(PlayerView::side * scale, PlayerView::side * scale);
    ASSERT_TRUE(waitUntil([&] { return panel(size).has_value(); }, 10s)) << "no panel of " << size.width() << " pixels";
    const QRect opened = *panel(size);
    SCOPED_TRACE(testing::Message() << "the panel at " << text(opened) << ", the icon at " << text(*icon)
                                    << ", the bar at " << text(bar));

    EXPECT_TRUE(screens.second.contains(opened)) << "whole on the item's screen";
    EXPECT_FALSE(opened.intersects(bar)) << "clear of the bar";
    // Centred on the item, unless that would take it nearer the screen's side than its margin.
    const int centredLeft = icon->center().x() - size.width() / 2;
    const int expectedLeft = std::clamp(centredLeft, screens.second.left() + sideMargin * scale,
        screens.second.right() + 1 - sideMargin * scale - size.width());
    EXPECT_NEAR(opened.left(), expectedLeft, slack * scale);
    if (screens.edge == TrayHost::Edge::Top) {
        EXPECT_NEAR(opened.top(), bar.bottom() + 1 + gapToBar * scale, slack * scale) << "just under the bar";
    } else {
        EXPECT_NEAR(opened.bottom() + 1, bar.top() - gapToBar * scale, slack * scale) << "just over the bar";
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, TwoScreensTest, ::testing::ValuesIn(screensCases),
    [](const ::testing::TestParamInfo<ScreensCase>& screens) { return std::string(screens.param.name); });

}  // namespace
