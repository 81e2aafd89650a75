// vellum in a Wayland session: sway (headless) with XWayland, its bar's tray (swaybar) as
// the status item's host, foot as the native Wayland window the user works in, and the demo
// player. Clicks come from a pointer device of sway's; the panel is seen through XWayland,
// where vellum draws, and focus through sway's own tree.

#include "DesktopSession.h"
#include "LoopbackHttpServer.h"
#include "PanelPoints.h"
#include "PointerInput.h"
#include "QtPrinters.h"
#include "SwaySession.h"
#include "Wait.h"
#include "X11Probe.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

using namespace std::chrono_literals;
using PanelPoints::panelSize;

std::string text(const QRect& rect)
{
    return QStringLiteral("%1×%2 at %3,%4").arg(rect.width()).arg(rect.height()).arg(rect.x()).arg(rect.y()).toStdString();
}

// vellum's windows on X11 carry its class.
const QString vellumClass = QStringLiteral("Vellum");

class WaylandShellTest : public ::testing::Test {
protected:
    ~WaylandShellTest() override
    {
        if (m_vellum.state() != QProcess::NotRunning) {
            m_vellum.terminate();
            m_vellum.waitForFinished(10000);
        }
    }

    // The session with its bar where `bar` says, foot focused in it, the demo player playing
    // and vellum, left to choose how it draws as it would in a user's session.
    void startSession(SwaySession::Bar bar)
    {
        m_session = std::make_unique<SwaySession>(bar);
        ASSERT_TRUE(m_session->start()) << m_session->failure().toStdString();
        m_player = std::make_unique<DemoPlayerProcess>(DemoPlayerProcess::Options{.play = true, .hidden = true});
        ASSERT_TRUE(m_player->start());
        ASSERT_TRUE(m_session->startFoot()) << "foot, focused";
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
        environment.insert(QStringLiteral("VELLUM_CATALOGUE_URL"), LoopbackHttpServer::unreachableUrl);
        m_vellum.setProcessEnvironment(environment);
        m_vellum.setProcessChannelMode(QProcess::ForwardedChannels);
        m_vellum.start(QStringLiteral(VELLUM_PROGRAM), {});
        ASSERT_TRUE(m_vellum.waitForStarted(10000));
        m_x11 = std::make_unique<X11Probe>();
        ASSERT_TRUE(m_x11->isConnected()) << "XWayland lets the test in";
        m_icon = m_session->trayIcon();
        ASSERT_TRUE(m_icon) << "swaybar shows vellum's item";
        ASSERT_EQ(m_session->focusedApplication(), QStringLiteral("foot"));
    }

    std::optional<QRect> panel() const
    {
        const std::optional<X11Probe::Window> window = m_x11->visibleWindow(m_vellum.processId(), panelSize);
        return window ? std::optional(window->geometry) : std::nullopt;
    }

    // Shown and, once sway has moved it, at rest; or gone.
    bool waitForPanel(bool shown)
    {
        std::optional<QRect> last;
        return waitUntil([&] {
            const std::optional<QRect> now = panel();
            const bool settled = now.has_value() == shown && now == last;
            last = now;
            return settled;
        }, 15s);
    }

    bool clickIcon() { return m_session->click(m_icon->center()); }

    std::unique_ptr<SwaySession> m_session;
    std::unique_ptr<DemoPlayerProcess> m_player;
    QProcess m_vellum;
    std::unique_ptr<X11Probe> m_x11;
    std::optional<QRect> m_icon;
};

TEST_F(WaylandShellTest, UnderATopBarThePanelOpensBelowTheItemAndAClickOnAWaylandWindowClosesIt)
{
    startSession(SwaySession::Bar::top);
    const std::optional<QRect> free = m_session->workArea();
    ASSERT_TRUE(free);
    ASSERT_GT(free->top(), 0) << "the bar holds the top";

    ASSERT_TRUE(clickIcon());
    ASSERT_TRUE(waitForPanel(true)) << "the tray's click opens the panel";
    const QRect opened = *panel();
    EXPECT_GE(opened.top(), free->top()) << "below the bar, not over it: " << text(opened);
    EXPECT_LE(opened.top(), free->top() + 12) << "right under it: " << text(opened);
    EXPECT_LE(opened.right(), SwaySession::outputSize.width() - 1) << "on the screen: " << text(opened);
    EXPECT_GE(m_icon->center().x(), opened.left()) << "under the item: " << text(opened) << " item " << text(*m_icon);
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
    const QRect opened = *panel();
    EXPECT_LE(opened.bottom(), free->bottom()) << "above the bar: " << text(opened);
    EXPECT_GE(opened.bottom(), free->bottom() - 12) << "right over it: " << text(opened);
    EXPECT_LE(opened.right(), SwaySession::outputSize.width() - 1) << text(opened);

    ASSERT_TRUE(clickIcon());
    EXPECT_TRUE(waitForPanel(false)) << "a second click on the item closes it";
    EXPECT_TRUE(waitUntil([&] { return m_session->focusedApplication() == QStringLiteral("foot"); }))
        << "the keyboard goes back to the application the user typed in";
    ASSERT_TRUE(clickIcon());
    EXPECT_TRUE(waitForPanel(true)) << "and a third opens it again";
}

TEST_F(WaylandShellTest, ThePanelsButtonsReachThePlayerAndEscapeClosesIt)
{
    startSession(SwaySession::Bar::top);
    ASSERT_TRUE(clickIcon());
    ASSERT_TRUE(waitForPanel(true));
    const QString first = m_player->read(QStringLiteral("title"));

    ASSERT_TRUE(m_session->click(panel()->topLeft() + PanelPoints::nextButtonCentre(true)));
    EXPECT_TRUE(waitUntil([&] { return m_player->read(QStringLiteral("title")) != first; }, 15s))
        << "the panel's Next reaches the player";
    EXPECT_TRUE(panel()) << "a click inside the panel leaves it open";

    ASSERT_TRUE(waitUntil([&] { return m_session->focusedApplication() == vellumClass; }));
    PointerInput::pressKeys({QStringLiteral("Escape")});
    EXPECT_TRUE(waitForPanel(false)) << "Escape closes the panel";
    EXPECT_TRUE(waitUntil([&] { return m_session->focusedApplication() == QStringLiteral("foot"); }))
        << "and the keyboard goes back to foot";
}

}  // namespace
