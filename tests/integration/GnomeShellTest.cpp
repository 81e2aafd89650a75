// vellum in GNOME: GNOME Shell 43 (headless, Wayland, XWayland) whose AppIndicator extension
// hosts the status item in the top bar, foot as a native Wayland window, the demo player's
// window as an X11 one. Input comes from the shell's own virtual devices; what the bar shows
// and where windows are is read from the shell through Eval, the icon from its screenshots.
// One session serves every test of a run (it takes seconds to start); vellum starts afresh
// for each test. ctest runs each test in a process, and so a session, of its own: run
// together in one process, later tests have failed now and then (a menu entry not taken, a
// click elsewhere not closing the panel) in a shell that earlier tests' vellums had used,
// and a second session in one process cannot start (the process keeps its first bus).

#include "DesktopSession.h"
#include "EndProcess.h"
#include "GnomeSession.h"
#include "HandPace.h"
#include "HostsPage.h"
#include "LoopbackHttpServer.h"
#include "PanelPoints.h"
#include "PanelWaits.h"
#include "QtPrinters.h"
#include "TrayPixels.h"
#include "Wait.h"

#include <QProcess>

#include <cmath>
#include <iostream>
#include <memory>
#include <optional>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using PanelPoints::panelSize;

const QString vellumId = QStringLiteral("Vellum");     // the item's Id
const QString vellumClass = QStringLiteral("Vellum");  // its windows' class on X11

// Whether `icon` (a screenshot's crop around the item's icon) shows vellum's mark: three
// diamonds in a row and one below the middle one, drawn light. The extension's placeholder,
// three dots in a row, has ink below the outer ones too; an empty icon has no ink at all.
::testing::AssertionResult showsTheMark(const QImage& icon)
{
    const QRgb background = TrayPixels::commonestColour(icon);
    const std::optional<QRect> ink = TrayPixels::inkArea(icon, background);
    if (!ink)
        return ::testing::AssertionFailure() << "the icon is blank";
    if (ink->height() < ink->width() / 2)
        return ::testing::AssertionFailure() << "its ink is a single row, " << text(*ink);
    const auto inkIn = [&](int left, int right, int top, int bottom) {
        int count = 0;
        for (int y = top; y <= bottom; ++y) {
            for (int x = left; x <= right; ++x) {
                const QRgb pixel = icon.pixel(x, y);
                count += std::abs(qGray(pixel) - qGray(background)) > 48 ? 1 : 0;
            }
        }
        return count;
    };
    const int third = ink->width() / 3;
    const int quarter = std::max(1, ink->height() / 4);
    const int outerBelow = inkIn(ink->left(), ink->left() + third - 1, ink->bottom() - quarter + 1, ink->bottom())
        + inkIn(ink->right() - third + 1, ink->right(), ink->bottom() - quarter + 1, ink->bottom());
    const int middleBelow =
        inkIn(ink->left() + third, ink->right() - third, ink->bottom() - quarter + 1, ink->bottom());
    const int outerAbove = inkIn(ink->left(), ink->left() + third - 1, ink->top(), ink->top() + quarter - 1)
        * inkIn(ink->right() - third + 1, ink->right(), ink->top(), ink->top() + quarter - 1);
    if (outerAbove == 0 || middleBelow == 0 || outerBelow > 0)
        return ::testing::AssertionFailure()
            << "its ink is not four diamonds (above at both ends: " << outerAbove
            << ", below in the middle: " << middleBelow << ", below at the ends: " << outerBelow << ")";
    return ::testing::AssertionSuccess();
}

class GnomeShellTest : public ::testing::Test, protected PanelWaits {
protected:
    static void SetUpTestSuite()
    {
        s_unavailable = GnomeSession::unavailableReason();
        if (!s_unavailable.isEmpty())
            return;
        s_session = std::make_unique<GnomeSession>();
        if (!s_session->start()) {
            s_failure = s_session->failure();
            return;
        }
        // Its window shown: an X11 window to click on, under foot, which has the focus.
        s_player = std::make_unique<DemoPlayerProcess>(DemoPlayerProcess::Options{.play = true});
        if (!s_player->start())
            s_failure = QStringLiteral("the demo player did not start");
        else if (!s_session->startFoot())
            s_failure = QStringLiteral("foot did not start, or did not get the focus");
    }

    static void TearDownTestSuite()
    {
        s_player.reset();
        s_session.reset();
    }

    void SetUp() override
    {
        if (!s_unavailable.isEmpty())
            GTEST_SKIP() << s_unavailable.toStdString();
        ASSERT_TRUE(s_failure.isEmpty()) << s_failure.toStdString();
        m_logStart = s_session->log().size();
    }

    void TearDown() override
    {
        if (!s_session)
            return;
        endVellum();
        // The next test's item must not be confused with this one's, which the extension
        // drops a moment after vellum has gone.
        EXPECT_TRUE(waitUntil([&] { return !s_session->item(vellumId); })) << "the item goes with vellum";
        s_session->closeMenus();
        // What the shell said meanwhile tells why the item or a window misbehaved.
        if (HasFailure())
            std::cerr << "gnome-shell during the test:\n"
                      << s_session->log().mid(m_logStart).toStdString() << std::endl;
    }

    void startVellum()
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));  // vellum chooses, as in a user's session
        environment.insert(QStringLiteral("VELLUM_CATALOGUE_URL"), LoopbackHttpServer::unreachableUrl);
        m_vellum.setProcessEnvironment(environment);
        m_vellum.setProcessChannelMode(QProcess::ForwardedChannels);
        m_vellum.start(QStringLiteral(VELLUM_PROGRAM), {});
        ASSERT_TRUE(m_vellum.waitForStarted(10000));
    }

    void endVellum() { endProcess(m_vellum); }

    // The item once the bar shows it with an icon of some size.
    std::optional<GnomeSession::Item> waitForItem(std::chrono::milliseconds timeout = 10s)
    {
        std::optional<GnomeSession::Item> shown;
        waitUntil(
            [&] {
                shown = s_session->item(vellumId);
                return shown && !shown->icon.isEmpty();
            },
            timeout);
        return shown && !shown->icon.isEmpty() ? shown : std::nullopt;
    }

    // vellum started, its item shown; the test ends where it cannot go on.
    void startVellumWithItem()
    {
        ASSERT_NO_FATAL_FAILURE(startVellum());
        m_item = waitForItem();
        ASSERT_TRUE(m_item) << "the top bar shows vellum's item";
    }

    // The panel: vellum's window of the panel's size (its menus are windows of its class too).
    std::optional<QRect> panel() override
    {
        for (const QRect& window : s_session->windows(vellumClass)) {
            if (window.size() == panelSize)
                return window;
        }
        return std::nullopt;
    }

    QPoint iconCentre() const { return m_item->icon.center(); }

    static inline QString s_unavailable;
    static inline QString s_failure;
    static inline std::unique_ptr<GnomeSession> s_session;
    static inline std::unique_ptr<DemoPlayerProcess> s_player;
    QProcess m_vellum;
    std::optional<GnomeSession::Item> m_item;
    qsizetype m_logStart = 0;
};

// The item is in the top bar at every start, not only at some: its icon drawn (the mark, not
// the extension's placeholder) and the track beside it.
TEST_F(GnomeShellTest, TheItemShowsItsMarkAndTheTrackAtEveryStart)
{
    ASSERT_EQ(s_player->read(QStringLiteral("title")), QStringLiteral("Salt on the Window"));
    ASSERT_EQ(s_player->read(QStringLiteral("artist")), QStringLiteral("The Quiet Meridian"));
    // "Title — Artist", clipped after 29 characters as every bar's title is.
    const QString track = QStringLiteral("Salt on the Window \u2014 The Quie\u2026");
    for (int start = 1; start <= 3; ++start) {
        SCOPED_TRACE(start);
        ASSERT_NO_FATAL_FAILURE(startVellum());
        const std::optional<GnomeSession::Item> shown = waitForItem();
        EXPECT_TRUE(shown) << "the item is in the top bar within 10 s of start " << start;
        if (shown) {
            std::optional<GnomeSession::Item> labelled = shown;
            // Vellum's title leads with a space, spacing it from the icon.
            EXPECT_TRUE(waitUntil([&] {
                labelled = s_session->item(vellumId);
                return labelled && labelled->label.trimmed() == track;
            })) << "label: "
                << (labelled ? labelled->label.toStdString() : "none");
            // The mark, once the extension has loaded it: the item's first ink, before the
            // label's gap, in the item's columns over the bar's whole height, read again each
            // time (the label's text is set before the bar lays it out and moves the icon).
            const std::optional<QRect> free = s_session->workArea();
            QRect area;
            QImage icon;
            EXPECT_TRUE(waitUntil([&] {
                const QRect itemBox = s_session->item(vellumId).value_or(*shown).area;
                area = QRect(itemBox.left(), 0, itemBox.width(), free ? free->top() : itemBox.bottom() + 1);
                const QImage item = s_session->screenshot().copy(area);
                const std::optional<QRect> first = TrayPixels::leadingInk(item, TrayPixels::commonestColour(item), 3);
                icon = first ? item.copy(first->adjusted(-2, -2, 2, 2)) : QImage();
                return !icon.isNull() && showsTheMark(icon);
            })) << (icon.isNull() ? std::string("no ink") : std::string(showsTheMark(icon).message()))
                << " in " << text(area);
            if (start == 1 && !HostsPage::folder().isEmpty()) {
                const QRect itemBox = s_session->item(vellumId).value_or(*shown).area;
                HostsPage::saveScreenshot(QLatin1String("gnome"),
                    s_session->screenshot().copy(QRect(QPoint(itemBox.left() - 80, 0),
                        QPoint(GnomeSession::screenSize.width() - 1, area.bottom()))));
            }
        }
        endVellum();
        ASSERT_TRUE(waitUntil([&] { return !s_session->item(vellumId); })) << "the item goes with vellum";
    }
}

// A single click shows the item's menu, as the extension does for every item with a menu;
// its Show Player opens the panel, which has the keyboard, and Escape closes it.
TEST_F(GnomeShellTest, AClickShowsTheMenuWhoseShowPlayerOpensThePanel)
{
    ASSERT_NO_FATAL_FAILURE(startVellumWithItem());
    ASSERT_TRUE(s_session->click(iconCentre()));
    ASSERT_TRUE(waitUntil([&] { return s_session->item(vellumId).value_or(GnomeSession::Item{}).menuOpen; }))
        << "a single click shows the item's menu";
    // Its place once the menu is laid out: the same twice running.
    std::optional<QRect> entry;
    ASSERT_TRUE(waitUntil([&] {
        const std::optional<QRect> before = entry;
        entry = s_session->menuEntry(vellumId, QStringLiteral("Show Player"));
        return entry && !entry->isEmpty() && entry == before;
    })) << "the menu has Show Player";
    EXPECT_FALSE(panel()) << "the click alone leaves the panel closed";

    // The pointer over the entry first: the menu takes a click for the entry under the
    // pointer once it has seen the pointer there.
    ASSERT_TRUE(s_session->movePointer(entry->center()));
    ASSERT_TRUE(waitUntil([&] { return s_session->menuEntryActive(vellumId, QStringLiteral("Show Player")); }))
        << "the menu sees the pointer over the entry";
    ASSERT_TRUE(s_session->pressAndRelease(entry->center()));
    ASSERT_TRUE(waitUntil([&] { return !s_session->item(vellumId).value_or(GnomeSession::Item{}).menuOpen; }))
        << "the entry is chosen, and the menu closes";
    ASSERT_TRUE(waitForPanel(true)) << "Show Player opens the panel";
    // No click has told where the item is, and XWayland does not know where the pointer is
    // over the shell's bar: the panel opens under the bar's right end, where the extension
    // puts its icons.
    const std::optional<QRect> free = s_session->workArea();
    ASSERT_TRUE(free);
    std::optional<QRect> opened;
    const auto atTheBarsEnd = [&](const QRect& panel) {
        return panel.top() >= free->top() && panel.top() <= free->top() + 10
            && panel.right() >= GnomeSession::screenSize.width() - 17;
    };
    EXPECT_TRUE(waitUntil([&] { return (opened = panel()) && atTheBarsEnd(*opened); }))
        << (opened ? text(*opened) : "gone") << " under a bar to " << free->top();
    ASSERT_TRUE(opened);
    EXPECT_TRUE(QRect(QPoint(0, 0), GnomeSession::screenSize).contains(*opened)) << text(*opened);
    EXPECT_TRUE(waitUntil([&] { return s_session->focusedWindow() == vellumClass; }))
        << "the panel has the keyboard: " << s_session->focusedWindow().toStdString();

    ASSERT_TRUE(s_session->pressEscape());
    EXPECT_TRUE(waitForPanel(false)) << "Escape closes the panel";
}

// The extension sends a double click as Activate at the icon: the panel opens right under
// the top bar, over the icon, and a second double click closes it.
TEST_F(GnomeShellTest, ADoubleClickOpensThePanelUnderTheIconAndASecondClosesIt)
{
    ASSERT_NO_FATAL_FAILURE(startVellumWithItem());
    const std::optional<QRect> free = s_session->workArea();
    ASSERT_TRUE(free);
    ASSERT_GT(free->top(), 0) << "the top bar holds the top";

    ASSERT_TRUE(s_session->doubleClick(iconCentre()));
    ASSERT_TRUE(waitForPanel(true)) << "a double click opens the panel";
    const QRect screen(QPoint(0, 0), GnomeSession::screenSize);
    const auto underTheIcon = [&](const QRect& placed) {
        return placed.top() >= free->top() && placed.top() <= free->top() + 12 && placed.left() <= iconCentre().x()
            && placed.right() >= iconCentre().x() && screen.contains(placed);
    };
    std::optional<QRect> opened;
    EXPECT_TRUE(waitUntil([&] {
        opened = panel();
        return opened && underTheIcon(*opened);
    })) << (opened ? text(*opened) : "gone")
        << " under a bar to " << free->top() << ", icon " << text(m_item->icon);
    EXPECT_TRUE(waitUntil([&] { return s_session->focusedWindow() == vellumClass; }))
        << "the panel has the keyboard: " << s_session->focusedWindow().toStdString();
    EXPECT_FALSE(s_session->item(vellumId).value_or(GnomeSession::Item{}).menuOpen) << "and no menu shows with it";

    ASSERT_TRUE(s_session->doubleClick(iconCentre()));
    EXPECT_TRUE(waitForPanel(false)) << "a second double click closes it";
    EXPECT_FALSE(s_session->item(vellumId).value_or(GnomeSession::Item{}).menuOpen);
}

// A click anywhere else closes the open panel: on a native Wayland window, which vellum
// (on XWayland) never sees, and on an X11 window.
TEST_F(GnomeShellTest, AClickOnAnotherWindowClosesThePanel)
{
    ASSERT_NO_FATAL_FAILURE(startVellumWithItem());
    struct Case {
        const char* what;
        QString windowClass;
    };
    const QList<Case> cases{{"foot, a Wayland window", QStringLiteral("foot")},
        {"the demo player, an X11 window", QStringLiteral("demo-player")}};
    for (const Case& other : cases) {
        SCOPED_TRACE(other.what);
        const QList<QRect> windows = s_session->windows(other.windowClass);
        ASSERT_FALSE(windows.isEmpty()) << "windows of " << other.windowClass.toStdString();
        ASSERT_TRUE(s_session->doubleClick(iconCentre()));
        ASSERT_TRUE(waitForPanel(true));
        std::optional<QRect> opened;
        ASSERT_TRUE(waitUntil([&] { return (opened = panel()) && s_session->focusedWindow() == vellumClass; }))
            << "the panel opens and takes the keyboard";
        // A point of that window that the panel does not cover: its left edge's middle.
        const QPoint target(windows.first().left() + 20, windows.first().center().y());
        ASSERT_FALSE(opened->contains(target)) << text(*opened) << " covers " << text(windows.first());
        ASSERT_TRUE(s_session->click(target));
        EXPECT_TRUE(waitForPanel(false)) << "a click on it closes the panel";
        waitForPanel(false);  // the next case starts from a closed panel even when this one failed
        if (panel()) {
            ASSERT_TRUE(s_session->pressEscape());
        }
    }
}

// The extension turned off and on again while vellum runs, as the Extensions app or an
// update does: its watcher comes after vellum, and the item is back in the bar.
TEST_F(GnomeShellTest, TheItemComesBackWhenTheExtensionIsTurnedOffAndOn)
{
    ASSERT_NO_FATAL_FAILURE(startVellumWithItem());
    ASSERT_TRUE(s_session->setAppIndicatorsEnabled(false));
    ASSERT_TRUE(waitUntil([&] { return !s_session->item(vellumId); })) << "the item goes with the extension";
    ASSERT_TRUE(s_session->setAppIndicatorsEnabled(true));
    EXPECT_TRUE(waitForItem(15s)) << "the item is back once the extension is";
}

// The wheel over the icon moves TIDAL's volume by 5 % a notch; a middle click plays and
// pauses.
TEST_F(GnomeShellTest, TheWheelMovesTheVolumeAndAMiddleClickPlaysAndPauses)
{
    ASSERT_NO_FATAL_FAILURE(startVellumWithItem());
    const auto volume = [&] { return s_player->read(QStringLiteral("volume")).toDouble(); };
    const auto waitForVolume = [&](double expected) {
        return waitUntil([&] { return std::abs(volume() - expected) < 0.001; });
    };
    // Down first: the player starts at full volume, where a notch up changes nothing.
    const double before = volume();
    ASSERT_TRUE(s_session->turnWheel(iconCentre(), true));
    EXPECT_TRUE(waitForVolume(before - 0.05)) << "a notch down lowers the volume by 5 %: " << volume();
    ASSERT_TRUE(s_session->turnWheel(iconCentre(), false));
    EXPECT_TRUE(waitForVolume(before)) << "a notch up raises it again: " << volume();

    const auto waitForStatus = [&](const char* status) {
        return waitUntil([&] { return s_player->read(QStringLiteral("status")) == QLatin1String(status); });
    };
    ASSERT_TRUE(waitForStatus("Playing"));
    ASSERT_TRUE(s_session->click(iconCentre(), Qt::MiddleButton));
    EXPECT_TRUE(waitForStatus("Paused")) << "a middle click pauses";
    waitAsAHandWouldBeforePressingAgain();
    ASSERT_TRUE(s_session->click(iconCentre(), Qt::MiddleButton));
    EXPECT_TRUE(waitForStatus("Playing")) << "and plays again";
    EXPECT_FALSE(panel()) << "the panel stays closed";
    EXPECT_FALSE(s_session->item(vellumId).value_or(GnomeSession::Item{}).menuOpen) << "and so does the menu";
}

}  // namespace
