// vellum in a Wayland session: sway (headless) with XWayland, a bar's tray (swaybar's, or
// Waybar's) as the status item's host, foot as the native Wayland window the user works in, and the demo
// player. Clicks come from a pointer device of sway's; where the panel shows and which
// window has the keyboard are read from sway's own tree, vellum's menu from XWayland.

#include "DesktopSession.h"
#include "HandPace.h"
#include "HostsPage.h"
#include "LoopbackHttpServer.h"
#include "PanelPoints.h"
#include "PanelWaits.h"
#include "PointerInput.h"
#include "QtPrinters.h"
#include "SwaySession.h"
#include "Wait.h"
#include "X11Probe.h"

#include <QProcess>

#include <cmath>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

using namespace std::chrono_literals;
using PanelPoints::panelSize;

// vellum's windows carry its class on X11 and its desktop entry's name on Wayland.
const QString vellumClass = QStringLiteral("Vellum");
const QString vellumAppId = QStringLiteral("app.vellum.Vellum");

class WaylandShellTest : public ::testing::Test, protected PanelWaits {
protected:
    WaylandShellTest()
        : PanelWaits(15s)
    {
    }

    ~WaylandShellTest() override
    {
        if (m_vellum.state() != QProcess::NotRunning) {
            m_vellum.terminate();
            m_vellum.waitForFinished(10000);
        }
    }

    // The session with its bar where `bar` says, foot focused in it, the demo player playing
    // and vellum, left to choose how it draws as it would in a user's session.
    void startSession(SwaySession::Bar bar, SwaySession::BarProgram program = SwaySession::BarProgram::swaybar,
        bool withXWayland = true)
    {
        m_session = std::make_unique<SwaySession>(bar, program);
        ASSERT_TRUE(m_session->start()) << m_session->failure().toStdString();
        m_player = std::make_unique<DemoPlayerProcess>(DemoPlayerProcess::Options{.play = true, .hidden = true});
        ASSERT_TRUE(m_player->start());
        ASSERT_TRUE(m_session->startFoot()) << "foot, focused";
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
        if (!withXWayland)
            environment.remove(QStringLiteral("DISPLAY"));
        environment.insert(QStringLiteral("VELLUM_CATALOGUE_URL"), LoopbackHttpServer::unreachableUrl);
        m_vellum.setProcessEnvironment(environment);
        m_vellum.setProcessChannelMode(QProcess::ForwardedOutputChannel);
        QObject::connect(&m_vellum, &QProcess::readyReadStandardError,
            [this] { m_errors += m_vellum.readAllStandardError(); });
        m_vellum.start(QStringLiteral(VELLUM_PROGRAM), {});
        ASSERT_TRUE(m_vellum.waitForStarted(10000));
        m_icon = m_session->trayIcon();
        ASSERT_TRUE(m_icon) << "the bar shows vellum's item";
        if (!HostsPage::folder().isEmpty()) {
            const std::optional<QRect> strip = this->bar();
            ASSERT_TRUE(strip);
            HostsPage::saveScreenshot(program == SwaySession::BarProgram::waybar ? QLatin1String("waybar")
                                                                                 : QLatin1String("swaybar"),
                m_session->screenshot().copy(
                    QRect(QPoint(std::max(0, m_icon->left() - 240), strip->top()), strip->bottomRight())));
        }
        ASSERT_EQ(m_session->focusedApplication(), QStringLiteral("foot"));
    }

    // Where sway shows the panel, if it does: on XWayland by its class, on Wayland by its id.
    std::optional<QRect> panel() override
    {
        const std::optional<QRect> x11 = m_session->windowOf(vellumClass);
        return x11 ? x11 : m_session->windowOf(vellumAppId);
    }

    bool clickIcon() { return m_session->click(m_icon->center()); }

    // The strip of the output that the bar holds, from sway's work area.
    std::optional<QRect> bar()
    {
        const std::optional<QRect> free = m_session->workArea();
        if (!free)
            return std::nullopt;
        const QRect screen(QPoint(0, 0), SwaySession::outputSize);
        return free->top() > 0 ? QRect(screen.topLeft(), QPoint(screen.right(), free->top() - 1))
                               : QRect(QPoint(0, free->bottom() + 1), screen.bottomRight());
    }

    std::unique_ptr<SwaySession> m_session;
    std::unique_ptr<DemoPlayerProcess> m_player;
    QProcess m_vellum;
    std::optional<QRect> m_icon;
    QByteArray m_errors;  // vellum's standard error
};

TEST_F(WaylandShellTest, UnderATopBarThePanelOpensBelowTheItemAndAClickOnAWaylandWindowClosesIt)
{
    startSession(SwaySession::Bar::top);
    const std::optional<QRect> free = m_session->workArea();
    ASSERT_TRUE(free);
    ASSERT_GT(free->top(), 0) << "the bar holds the top";

    ASSERT_TRUE(clickIcon());
    ASSERT_TRUE(waitForPanel(true)) << "the tray's click opens the panel";
    // Below the bar, not over it; right under it; under the item; on the screen.
    const auto underTheItem = [&](const QRect& panel) {
        return panel.top() >= free->top() && panel.top() <= free->top() + 12 && panel.left() <= m_icon->center().x()
            && panel.right() <= SwaySession::outputSize.width() - 1 && panel.size() == panelSize;
    };
    const std::optional<QRect> opened = waitForPanelPlaced(underTheItem);
    ASSERT_TRUE(opened);
    EXPECT_TRUE(underTheItem(*opened)) << text(*opened) << " under a bar to " << free->top() << ", item "
                                       << text(*m_icon);
    EXPECT_TRUE(waitUntil([&] { return m_session->focusedApplication() == vellumClass; }))
        << "the panel has the keyboard while it is open: " << m_session->focusedApplication().toStdString();

    ASSERT_TRUE(m_session->click({200, 500}));  // on foot, which fills the work area
    EXPECT_TRUE(waitForPanel(false)) << "a click on a native Wayland window closes the panel";
    EXPECT_EQ(m_session->focusedApplication(), QStringLiteral("foot"));
}

TEST_F(WaylandShellTest, AboveABottomBarThePanelOpensOverTheItemAndTheItemClosesItAgain)
{
    startSession(SwaySession::Bar::bottom);
    const std::optional<QRect> free = m_session->workArea();
    ASSERT_TRUE(free);
    ASSERT_LT(free->bottom(), SwaySession::outputSize.height() - 1) << "the bar holds the bottom";

    ASSERT_TRUE(clickIcon());
    ASSERT_TRUE(waitForPanel(true));
    const auto overTheItem = [&](const QRect& panel) {
        return panel.bottom() <= free->bottom() && panel.bottom() >= free->bottom() - 12
            && panel.left() <= m_icon->center().x() && panel.right() <= SwaySession::outputSize.width() - 1;
    };
    const std::optional<QRect> opened = waitForPanelPlaced(overTheItem);
    ASSERT_TRUE(opened);
    EXPECT_TRUE(overTheItem(*opened)) << text(*opened) << " over a bar from " << free->bottom() << ", item "
                                      << text(*m_icon);

    ASSERT_TRUE(clickIcon());
    EXPECT_TRUE(waitForPanel(false)) << "a second click on the item closes it";
    EXPECT_TRUE(waitUntil([&] { return m_session->focusedApplication() == QStringLiteral("foot"); }))
        << "the keyboard goes back to the application the user typed in";
    ASSERT_TRUE(clickIcon());
    EXPECT_TRUE(waitForPanel(true)) << "and a third opens it again";
}

TEST_F(WaylandShellTest, ThePanelsButtonsAndMenuWorkAndEscapeClosesIt)
{
    startSession(SwaySession::Bar::top);
    ASSERT_TRUE(clickIcon());
    ASSERT_TRUE(waitForPanel(true));
    const auto placed = [&](const QRect& panel) {
        return panel.top() > 0 && panel.left() > SwaySession::outputSize.width() / 2;
    };
    std::optional<QRect> opened = waitForPanelPlaced(placed);
    ASSERT_TRUE(opened);
    const QString first = m_player->read(QStringLiteral("title"));

    ASSERT_TRUE(m_session->click(opened->topLeft() + PanelPoints::nextButtonCentre(true)));
    EXPECT_TRUE(waitUntil([&] { return m_player->read(QStringLiteral("title")) != first; }, 15s))
        << "the panel's Next reaches the player";
    EXPECT_TRUE(panel()) << "a click inside the panel leaves it open";

    ASSERT_TRUE(waitUntil([&] { return m_session->focusedApplication() == vellumClass; }));
    PointerInput::pressKeys({QStringLiteral("Escape")});
    EXPECT_TRUE(waitForPanel(false)) << "Escape closes the panel";
    EXPECT_TRUE(waitUntil([&] { return m_session->focusedApplication() == QStringLiteral("foot"); }))
        << "and the keyboard goes back to foot";

    // The context menu is a window of vellum's own: opening it keeps the panel open, and its
    // "Show Player" closes the panel.
    ASSERT_TRUE(clickIcon());
    opened = waitForPanelPlaced(placed);
    ASSERT_TRUE(opened);
    ASSERT_TRUE(m_session->click(opened->center(), Qt::RightButton));
    X11Probe x11;
    std::optional<QRect> menu;
    ASSERT_TRUE(waitUntil([&] {
        for (const X11Probe::Window& window : x11.visibleWindows(m_vellum.processId())) {
            if (window.geometry.size() != panelSize)
                menu = window.geometry;
        }
        return menu.has_value();
    })) << "the menu shows";
    EXPECT_TRUE(panel()) << "beside the panel";
    // Onto its first entry as a hand goes, through the menu, then a click there.
    const QPoint entry = menu->topLeft() + QPoint(menu->width() / 2, 10);
    ASSERT_TRUE(m_session->movePointer(entry + QPoint(0, 30)));
    ASSERT_TRUE(m_session->movePointer(entry + QPoint(0, 15)));
    ASSERT_TRUE(m_session->click(entry));
    EXPECT_TRUE(waitForPanel(false)) << "\"Show Player\" closes the panel";
}

// swaybar hands the item's other gestures on as X11 hosts do: a middle click plays and
// pauses, the wheel moves TIDAL's volume, a right click shows vellum's menu by the bar.
TEST_F(WaylandShellTest, SwaybarPassesTheMiddleClickTheWheelAndTheRightClickOn)
{
    startSession(SwaySession::Bar::top);
    const auto waitForStatus = [&](const QString& status) {
        return waitUntil([&] { return m_player->read(QStringLiteral("status")) == status; });
    };
    ASSERT_TRUE(waitForStatus(QStringLiteral("Playing")));
    ASSERT_TRUE(m_session->click(m_icon->center(), Qt::MiddleButton));
    EXPECT_TRUE(waitForStatus(QStringLiteral("Paused"))) << "a middle click pauses";
    waitAsAHandWouldBeforePressingAgain();
    ASSERT_TRUE(m_session->click(m_icon->center(), Qt::MiddleButton));
    EXPECT_TRUE(waitForStatus(QStringLiteral("Playing"))) << "and plays again";

    // Down first: the player starts at full volume, where a notch up changes nothing.
    const double volume = m_player->read(QStringLiteral("volume")).toDouble();
    const auto waitForVolume = [&](double expected) {
        return waitUntil(
            [&] { return std::abs(m_player->read(QStringLiteral("volume")).toDouble() - expected) < 0.001; });
    };
    ASSERT_TRUE(m_session->turnWheel(m_icon->center(), true));
    EXPECT_TRUE(waitForVolume(volume - 0.05)) << "a notch down lowers the volume by 5 %";
    ASSERT_TRUE(m_session->turnWheel(m_icon->center(), false));
    EXPECT_TRUE(waitForVolume(volume)) << "a notch up raises it again";

    ASSERT_TRUE(m_session->click(m_icon->center(), Qt::RightButton));
    X11Probe x11;
    std::optional<QRect> menu;
    EXPECT_TRUE(waitUntil([&] {
        const QList<X11Probe::Window> windows = x11.visibleWindows(m_vellum.processId());
        if (!windows.isEmpty())
            menu = windows.first().geometry;
        return menu.has_value();
    })) << "a right click shows the menu";
    if (menu) {
        EXPECT_TRUE(QRect(QPoint(0, 0), SwaySession::outputSize).contains(*menu)) << text(*menu);
    }
    EXPECT_FALSE(panel()) << "and leaves the panel closed";
}

// Waybar, its tray alone in the bar. Its clicks come with a point inside the icon, relative
// to it, which says nothing of where the item is: the panel opens at the end of the bar
// where trays sit, the right one, beside the bar.
class WaybarTest : public WaylandShellTest, public ::testing::WithParamInterface<SwaySession::Bar> {};

TEST_P(WaybarTest, TheIconShowsWithoutALabelAndItsClicksOpenThePanelAtTheBarsEndAndCloseIt)
{
    ASSERT_NO_FATAL_FAILURE(startSession(GetParam(), SwaySession::BarProgram::waybar));
    const bool top = GetParam() == SwaySession::Bar::top;
    const QRect screen(QPoint(0, 0), SwaySession::outputSize);
    const std::optional<QRect> strip = bar();
    ASSERT_TRUE(strip);
    ASSERT_EQ(strip->height(), SwaySession::waybarHeight)
        << "Waybar holds the " << (top ? "top" : "bottom") << ": " << text(*strip);

    // The ink is the icon's alone: a label beside it would make it wider than the bar is high.
    EXPECT_TRUE(strip->contains(*m_icon)) << text(*m_icon);
    EXPECT_LE(m_icon->width(), strip->height()) << "Waybar draws the icon and no label: " << text(*m_icon);
    const bool iconAtTheEnd = m_icon->left() >= screen.width() - panelSize.width();

    ASSERT_TRUE(clickIcon());
    ASSERT_TRUE(waitForPanel(true)) << "the tray's click opens the panel";
    const auto atTheBarsEnd = [&](const QRect& panel) {
        const bool besideTheBar = top ? panel.top() > strip->bottom() && panel.top() <= strip->bottom() + 10
                                      : panel.bottom() < strip->top() && panel.bottom() >= strip->top() - 10;
        const bool overTheIcon = !iconAtTheEnd || (panel.left() <= m_icon->left() && panel.right() >= m_icon->right());
        return screen.contains(panel) && besideTheBar && panel.right() >= screen.right() - 16 && overTheIcon
            && panel.size() == panelSize;
    };
    const std::optional<QRect> opened = waitForPanelPlaced(atTheBarsEnd);
    ASSERT_TRUE(opened);
    EXPECT_TRUE(atTheBarsEnd(*opened)) << text(*opened) << " beside a bar " << text(*strip) << ", icon "
                                       << text(*m_icon);

    // Waybar takes a second press near the first within GTK's double-click time for a
    // double click, and activates the item once more for it; a hand's second click comes
    // later: this one lands a little aside, a click of its own.
    ASSERT_TRUE(m_session->click(m_icon->center() + QPoint(7, 0)));
    EXPECT_TRUE(waitForPanel(false)) << "a second click on the item closes it";
    // An absence has no event to wait for: the panel would be back within moments.
    EXPECT_FALSE(waitUntil([&] { return panel().has_value(); }, 1s)) << "the click's activation opened it again";

    // Opened again, a click on the Wayland window the user works in closes it.
    ASSERT_TRUE(clickIcon());
    ASSERT_TRUE(waitForPanel(true)) << "a third click opens it again";
    ASSERT_TRUE(m_session->click({200, screen.height() / 2}));  // on foot, which fills the work area
    EXPECT_TRUE(waitForPanel(false)) << "a click on foot closes it";
    EXPECT_TRUE(waitUntil([&] { return m_session->focusedApplication() == QStringLiteral("foot"); }));
}

INSTANTIATE_TEST_SUITE_P(Bars, WaybarTest, ::testing::Values(SwaySession::Bar::top, SwaySession::Bar::bottom),
    [](const ::testing::TestParamInfo<SwaySession::Bar>& row) {
        return row.param == SwaySession::Bar::top ? "Top" : "Bottom";
    });

// Waybar's wheel sends +2 for a notch down, GDK's way round: each notch moves TIDAL's volume
// by 5 % the way the wheel turns, once; a middle click plays and pauses.
TEST_F(WaylandShellTest, WaybarPassesTheWheelAndTheMiddleClickOn)
{
    ASSERT_NO_FATAL_FAILURE(startSession(SwaySession::Bar::top, SwaySession::BarProgram::waybar));
    const auto volume = [&] { return m_player->read(QStringLiteral("volume")).toDouble(); };
    const auto waitForVolume = [&](double expected) {
        return waitUntil([&] { return std::abs(volume() - expected) < 0.001; });
    };
    // Down first: the player starts at full volume, where a notch up changes nothing. Two
    // down and one up: a notch that moved it twice would end elsewhere.
    const double before = volume();
    ASSERT_TRUE(m_session->turnWheel(m_icon->center(), true));
    EXPECT_TRUE(waitForVolume(before - 0.05)) << "a notch down lowers the volume by 5 %: " << volume();
    ASSERT_TRUE(m_session->turnWheel(m_icon->center(), true));
    EXPECT_TRUE(waitForVolume(before - 0.10)) << "and another by 5 % more: " << volume();
    ASSERT_TRUE(m_session->turnWheel(m_icon->center(), false));
    EXPECT_TRUE(waitForVolume(before - 0.05)) << "a notch up raises it by 5 %: " << volume();

    const auto waitForStatus = [&](const char* status) {
        return waitUntil([&] { return m_player->read(QStringLiteral("status")) == QLatin1String(status); });
    };
    ASSERT_TRUE(waitForStatus("Playing"));
    ASSERT_TRUE(m_session->click(m_icon->center(), Qt::MiddleButton));
    EXPECT_TRUE(waitForStatus("Paused")) << "a middle click pauses";
    waitAsAHandWouldBeforePressingAgain();
    // A little aside, as with the left button: not a double click to Waybar.
    ASSERT_TRUE(m_session->click(m_icon->center() + QPoint(7, 0), Qt::MiddleButton));
    EXPECT_TRUE(waitForStatus("Playing")) << "and plays again";
    EXPECT_FALSE(panel()) << "and the panel stays closed";
}

// Without XWayland, vellum draws on Wayland itself: the compositor chooses where the panel
// goes (on the screen, whole), vellum says so once, and the panel still closes when the
// keyboard leaves it.
TEST_F(WaylandShellTest, WithoutXWaylandTheCompositorPlacesThePanelAndVellumSaysSoOnce)
{
    startSession(SwaySession::Bar::top, SwaySession::BarProgram::swaybar, false);
    const QRect screen(QPoint(0, 0), SwaySession::outputSize);

    for (int opening = 0; opening < 2; ++opening) {
        ASSERT_TRUE(clickIcon());
        ASSERT_TRUE(waitForPanel(true)) << "opening " << opening;
        const std::optional<QRect> opened =
            waitForPanelPlaced([&](const QRect& panel) { return screen.contains(panel); });
        ASSERT_TRUE(opened);
        EXPECT_TRUE(screen.contains(*opened)) << text(*opened);
        EXPECT_EQ(opened->size(), panelSize);
        EXPECT_TRUE(waitUntil([&] { return m_session->focusedApplication() == vellumAppId; }));

        ASSERT_TRUE(m_session->click({200, 500}));
        EXPECT_TRUE(waitForPanel(false)) << "a click on foot closes it";
    }
    EXPECT_EQ(m_errors.count("the compositor chooses where the panel opens"), 1) << m_errors.toStdString();
}

}  // namespace
