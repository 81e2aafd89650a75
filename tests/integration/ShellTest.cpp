// The whole application: the vellum program on a desktop of the test's own (Xvfb, a
// private session bus with a status-notifier watcher written by the test, the
// accessibility bus), following demo players through its real adapter. Clicks are real
// X input (xdotool); the panel is seen through the X server.

#include "DBusMenuTypes.h"
#include "DesktopSession.h"
#include "FakeStatusNotifierWatcher.h"
#include "LoopbackHttpServer.h"
#include "PanelPoints.h"
#include "PanelWaits.h"
#include "PlayerView.h"
#include "PointerInput.h"
#include "ProgressBar.h"
#include "QtPrinters.h"
#include "TestFiles.h"
#include "TopBarButton.h"
#include "VellumProgram.h"
#include "VellumSettings.h"
#include "Wait.h"
#include "X11Probe.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusServiceWatcher>
#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <functional>

namespace {

using namespace std::chrono_literals;

using PanelPoints::centreOf;
using PanelPoints::controlCentre;
using PanelPoints::nextButtonCentre;
using PanelPoints::panelPoint;
using PanelPoints::panelSize;

// A rectangle of the panel around the title, in the panel's coordinates.
QRect titleArea()
{
    return {14, 230, 344, 40};
}

using PointerInput::click;
using PointerInput::drag;
using PointerInput::pressKeys;

// The processes whose environment holds `marker`.
int processesMarked(const QByteArray& marker)
{
    int count = 0;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        QFile environment(QStringLiteral("/proc/") + entry + QStringLiteral("/environ"));
        if (environment.open(QIODevice::ReadOnly) && environment.readAll().split('\0').contains(marker))
            ++count;
    }
    return count;
}

class ShellTest : public ::testing::Test, protected PanelWaits {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(session.isRunning()) << "Xvfb, dbus-daemon or at-spi2-core is missing";
        ASSERT_TRUE(x11.isConnected());
        ASSERT_TRUE(watcher.start());
    }

    void TearDown() override { VellumProgram::end(vellum); }

    // vellum's environment with a data directory of the test's own whose one application is
    // a TIDAL client (tidal-hifi's entry) with these lines.
    QProcessEnvironment environmentWithTidalEntry(const QByteArray& lines)
    {
        EXPECT_TRUE(dataHome.isValid());
        EXPECT_TRUE(writeDesktopEntry(dataHome.path(), QStringLiteral("tidal-hifi"), QStringLiteral("TIDAL"), lines));
        QProcessEnvironment environment = VellumProgram::environment();
        environment.insert(QStringLiteral("XDG_DATA_HOME"), dataHome.path());
        return environment;
    }

    void startVellum(QProcess& process, QProcessEnvironment environment = VellumProgram::environment(),
        QProcess::ProcessChannelMode channels = QProcess::ForwardedChannels)
    {
        ASSERT_TRUE(VellumProgram::start(process, environment, channels));
    }

    // vellum running and its status item registered with the watcher.
    void startVellumWithItem()
    {
        startVellum(vellum);
        ASSERT_TRUE(watcher.waitForRegistration(1, 15s));
    }

    // vellum started beside a running TIDAL, its label showing TIDAL's title; that title.
    QString startVellumFollowing(DemoPlayerProcess& tidal)
    {
        startVellumWithItem();
        const QString title = tidal.read(QStringLiteral("title"));
        EXPECT_TRUE(waitUntil([&] { return label().startsWith(QStringLiteral(" ") + title); }, 15s))
            << label().toStdString();
        return title;
    }

    std::optional<QRect> panel() override { return visibleWindow(); }
    std::optional<QRect> visibleWindow()
    {
        const auto window = x11.visibleWindow(vellum.processId(), panelSize);
        return window ? std::optional(window->geometry) : std::nullopt;
    }

    QString label() { return watcher.itemString(QStringLiteral("XAyatanaLabel")).value_or(QStringLiteral("<none>")); }

    // An XEmbed tray along the top right of the screen, running once this returns.
    void startTray(QProcess& tray)
    {
        tray.start(QStringLiteral("trayer"),
            {QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--align"), QStringLiteral("right"),
                QStringLiteral("--widthtype"), QStringLiteral("pixel"), QStringLiteral("--width"),
                QString::number(trayStrip.width()), QStringLiteral("--height"), QString::number(trayStrip.height())});
        ASSERT_TRUE(tray.waitForStarted(10000)) << "trayer is missing";
        ASSERT_TRUE(waitUntil([&] { return x11.hasSelectionOwner("_NET_SYSTEM_TRAY_S0"); }));
    }

    // vellum's icon once the tray has taken it in: before that it may show elsewhere for a moment.
    std::optional<QRect> waitForTrayIcon()
    {
        std::optional<X11Probe::Window> icon;
        const bool docked = waitUntil(
            [&] {
                icon = x11.visibleSmallWindow(vellum.processId(), {64, 64});
                return icon && trayStrip.contains(icon->geometry);
            },
            15s);
        return docked ? std::optional(icon->geometry) : std::nullopt;
    }
    static constexpr QRect trayStrip{1280 - 120, 0, 120, 28};

    DesktopSession session;
    QTemporaryDir dataHome;
    FakeStatusNotifierWatcher watcher{session.bus()};
    X11Probe x11;
    QProcess vellum;
};

TEST_F(ShellTest, StatusLabelFollowsTidalsTrack)
{
    startVellumWithItem();
    EXPECT_EQ(watcher.itemString(QStringLiteral("Id")), QStringLiteral("Vellum"));
    EXPECT_TRUE(waitUntil([&] { return label().isEmpty(); })) << label().toStdString();

    auto tidal = std::make_unique<DemoPlayerProcess>(DemoPlayerProcess::Options{.play = true});
    ASSERT_TRUE(tidal->start());
    const QString title = tidal->read(QStringLiteral("title"));
    EXPECT_TRUE(waitUntil([&] { return label().startsWith(QStringLiteral(" ") + title); }, 15s))
        << label().toStdString();
    EXPECT_TRUE(watcher.newLabels().contains(label()));
    const auto toolTip = watcher.itemToolTip();
    ASSERT_TRUE(toolTip);
    EXPECT_TRUE(toolTip->description.startsWith(title)) << toolTip->description.toStdString();

    // A TIDAL with no track sends a record without a title.
    tidal.reset();
    DemoPlayerProcess empty({.instance = QStringLiteral("tidalempty"), .empty = true});
    ASSERT_TRUE(empty.start());
    EXPECT_TRUE(waitUntil([&] { return label().isEmpty(); }, 15s)) << label().toStdString();
    EXPECT_EQ(watcher.newLabels().constLast(), QString());
}

TEST_F(ShellTest, StatusItemAndOutsideClicksOpenAndClosePanel)
{
    startVellumWithItem();
    ASSERT_FALSE(panel());

    const QPoint button(700, 10);
    watcher.activate(button);
    ASSERT_TRUE(waitForPanel(true));
    const QRect opened = *panel();
    EXPECT_NEAR(opened.center().x(), button.x(), 1);  // centred under the click
    EXPECT_NEAR(opened.top(), button.y() + 6, 1);     // 6 below it
    const auto window = x11.visibleWindow(vellum.processId(), panelSize);
    ASSERT_TRUE(window);
    const QStringList states = x11.atomNames(window->id, "_NET_WM_STATE");
    for (const char* state : {"_NET_WM_STATE_STICKY", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_ABOVE"})
        EXPECT_TRUE(states.contains(QLatin1String(state))) << state << " in " << states.join(u' ').toStdString();
    EXPECT_EQ(x11.atomNames(window->id, "_NET_WM_WINDOW_TYPE").value(0),
        QStringLiteral("_NET_WM_WINDOW_TYPE_DROPDOWN_MENU"));
    // No transient parent: Qt's stand-in for one is a window mutter takes for invalid.
    EXPECT_FALSE(x11.hasProperty(window->id, "WM_TRANSIENT_FOR"));

    watcher.activate(button);
    EXPECT_TRUE(waitForPanel(false)) << "a second click on the button closes it";

    for (const int mouseButton : {1, 3}) {
        SCOPED_TRACE(mouseButton);
        // A click on the item has the pointer there, away from the press that closed it.
        PointerInput::moveTo(button);
        watcher.activate(button);
        ASSERT_TRUE(waitForPanel(true));
        click({200, 600}, mouseButton);
        EXPECT_TRUE(waitForPanel(false)) << "a press elsewhere closes it";
    }

    // A press on the icon itself (near where the host reported the last click) leaves the
    // closing to the click the host then reports.
    PointerInput::moveTo(button);
    watcher.activate(button);
    ASSERT_TRUE(waitForPanel(true));
    click(button + QPoint(3, 2));
    watcher.activate(button + QPoint(3, 2));
    EXPECT_TRUE(waitForPanel(false));
    watcher.activate(button);
    EXPECT_TRUE(waitForPanel(true)) << "and the next click opens it again";
}

// Hosts that report a point away from the click (Cinnamon the item's corner, MATE a fixed
// point): the press on the item closes the panel from outside, and the activation that ends
// that press must not open it again; the next click does.
TEST_F(ShellTest, AClickOnTheItemClosesThePanelWhereverTheHostSaysItWas)
{
    startVellumWithItem();
    const QPoint reported(0, 25);  // what MATE's panel sends for every click
    const QPoint onTheItem(900, 10);
    watcher.activate(reported);
    ASSERT_TRUE(waitForPanel(true));

    click(onTheItem);  // the press, seen by the outside-click watch, and its release
    watcher.activate(reported);
    EXPECT_TRUE(waitForPanel(false));
    // An absence has no event to wait for: the panel would be back within moments.
    EXPECT_FALSE(waitUntil([&] { return panel().has_value(); }, 1s)) << "the activation opened it again";

    click(onTheItem);
    watcher.activate(reported);
    EXPECT_TRUE(waitForPanel(true)) << "the next click on the item opens it again";
}

// At twice the density: the host's device pixels become Qt's logical ones, and the panel,
// twice as many device pixels, opens under the click and whole on the screen.
TEST_F(ShellTest, AtScaleTwoThePanelOpensUnderTheClickWholeOnTheScreen)
{
    QProcessEnvironment environment = VellumProgram::environment();
    environment.insert(QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("2"));
    startVellum(vellum, environment);
    ASSERT_TRUE(watcher.waitForRegistration(1, 15s));
    const QRect screen(0, 0, 1280, 800);
    const QSize doubled = panelSize * 2;
    for (const QPoint click : {QPoint(640, 10), QPoint(1200, 10)}) {
        SCOPED_TRACE(testing::Message() << click.x() << "," << click.y());
        watcher.activate(click);
        ASSERT_TRUE(waitUntil(
            [&] {
                const auto window = x11.visibleWindow(vellum.processId(), doubled);
                return window.has_value();
            },
            10s));
        const QRect opened = x11.visibleWindow(vellum.processId(), doubled)->geometry;
        EXPECT_EQ(opened.size(), doubled);
        EXPECT_TRUE(screen.contains(opened));
        EXPECT_GE(opened.top(), click.y());
        EXPECT_TRUE(opened.left() <= click.x() && click.x() <= opened.right() + 1);
        watcher.activate(click);
        ASSERT_TRUE(waitUntil([&] { return !x11.visibleWindow(vellum.processId(), doubled).has_value(); }, 10s));
    }
}

// Some hosts send points that are on no screen (relative to their bar, or nonsense); the
// panel still opens whole on the screen.
TEST_F(ShellTest, AHostsPointOnNoScreenStillOpensThePanelOnTheScreen)
{
    startVellumWithItem();
    const QRect screen(0, 0, 1280, 800);
    for (const QPoint point : {QPoint(5000, -300), QPoint(-100, 9000), QPoint(640, 2'000'000'000)}) {
        SCOPED_TRACE(testing::Message() << point.x() << "," << point.y());
        watcher.activate(point);
        ASSERT_TRUE(waitForPanel(true));
        EXPECT_TRUE(screen.contains(*panel()));
        // The second click a pixel away: the same call again within moments is a host's
        // repeat of one click (RepeatedCall), and a panel shown again maps that fast.
        watcher.activate(point + QPoint(1, 0));
        ASSERT_TRUE(waitForPanel(false));
    }
}

TEST_F(ShellTest, WindowManagersCloseHidesThePanelAndTheButtonOpensItAgain)
{
    startVellumWithItem();
    const QPoint button(640, 20);
    watcher.activate(button);
    ASSERT_TRUE(waitForPanel(true));
    x11.requestClose(x11.visibleWindow(vellum.processId(), panelSize)->id);
    ASSERT_TRUE(waitForPanel(false));

    watcher.activate(button);
    EXPECT_TRUE(waitForPanel(true)) << "one click opens it again: the close ended the open state";
    click({200, 600});
    EXPECT_TRUE(waitForPanel(false)) << "and a press elsewhere closes it";
    EXPECT_EQ(vellum.state(), QProcess::Running);
}

TEST_F(ShellTest, PanelsNextButtonChangesTheTrackAndThePanelFollows)
{
    DemoPlayerProcess tidal({.play = true});
    ASSERT_TRUE(tidal.start());
    const QString first = startVellumFollowing(tidal);

    watcher.activate({640, 20});
    ASSERT_TRUE(waitForPanel(true));
    const QRect frame = *panel();
    const QImage before = x11.grab(titleArea().translated(frame.topLeft()));

    click(frame.topLeft() + nextButtonCentre(true));
    ASSERT_TRUE(waitUntil([&] { return tidal.read(QStringLiteral("title")) != first; }));
    const QString second = tidal.read(QStringLiteral("title"));
    EXPECT_TRUE(waitUntil([&] { return label().startsWith(QStringLiteral(" ") + second); }, 15s))
        << label().toStdString();
    EXPECT_TRUE(waitUntil([&] { return x11.grab(titleArea().translated(frame.topLeft())) != before; }))
        << "the panel shows the new title";
    EXPECT_EQ(panel(), frame) << "a press inside the panel leaves it open";
}

// With both ways open (TIDAL's player on the bus, accessibility on), the panel's Next
// reaches TIDAL and never the player that is current.
TEST_F(ShellTest, PanelsNextReachesTidalWhileAnotherPlayerIsCurrent)
{
    ASSERT_TRUE(session.setAccessibilityEnabled(true));
    DemoPlayerProcess tidal({});
    DemoPlayerProcess other(
        {.instance = QStringLiteral("other"), .desktopEntry = QStringLiteral("org.example.Other"), .play = true});
    ASSERT_TRUE(tidal.start());
    ASSERT_TRUE(other.start());
    ASSERT_TRUE(waitUntil([&] { return session.accessibleProcesses().contains(uint(tidal.processId())); }, 15s));
    startVellumWithItem();
    const QString tidalTitle = tidal.read(QStringLiteral("title"));
    const QString otherTitle = other.read(QStringLiteral("title"));

    watcher.activate({640, 20});
    ASSERT_TRUE(waitForPanel(true));
    click(panel()->topLeft() + nextButtonCentre(false));

    EXPECT_TRUE(waitUntil([&] { return tidal.read(QStringLiteral("title")) != tidalTitle; }, 15s));
    EXPECT_EQ(other.read(QStringLiteral("title")), otherTitle);
}

TEST_F(ShellTest, AClickOrADragOnTheProgressBarMovesTidal)
{
    DemoPlayerProcess tidal({.play = true});
    ASSERT_TRUE(tidal.start());
    startVellumFollowing(tidal);
    const double length = tidal.read(QStringLiteral("mpris:length")).toDouble() / 1e6;
    ASSERT_GT(length, 60);

    watcher.activate({640, 20});
    ASSERT_TRUE(waitForPanel(true));
    const QPoint origin = panel()->topLeft();
    const QRectF bar = [] {
        QRectF rect;
        panelPoint(true, [&rect](const PlayerView& view) {
            const ProgressBar* progress = view.progressBar();
            rect = progress->barRect().translated(progress->mapTo(&view, QPoint(0, 0)));
            return QPoint();
        });
        return rect;
    }();
    const auto along = [&](double fraction) {
        return origin + QPoint(int(bar.left() + bar.width() * fraction), int(bar.center().y()));
    };
    // Within a couple of seconds of the aim: a pixel of the bar is about a second, and the
    // track plays on meanwhile.
    const auto reaches = [&](double fraction) {
        return waitUntil(
            [&] { return std::abs(tidal.read(QStringLiteral("position")).toDouble() - fraction * length) < 3; }, 10s);
    };

    click(along(0.75));
    EXPECT_TRUE(reaches(0.75)) << tidal.read(QStringLiteral("position")).toStdString();
    // Dragged from a quarter, below the bar for a while, to a half.
    drag(along(0.25), {along(0.35) + QPoint(0, 30), along(0.45), along(0.5)});
    EXPECT_TRUE(reaches(0.5)) << tidal.read(QStringLiteral("position")).toStdString();
    EXPECT_TRUE(panel()) << "the panel stays open";
}

TEST_F(ShellTest, PlayInTheIdlePanelStartsTidal)
{
    startVellum(vellum, environmentWithTidalEntry("Exec=" VELLUM_DEMO_PLAYER " --instance=launched --hidden\n"));
    ASSERT_TRUE(watcher.waitForRegistration(1, 15s));

    const QString launched = QStringLiteral("org.mpris.MediaPlayer2.launched");
    QDBusServiceWatcher registration(launched, QDBusConnection::sessionBus(),
        QDBusServiceWatcher::WatchForRegistration);
    bool registered = false;
    QObject::connect(&registration, &QDBusServiceWatcher::serviceRegistered, [&] { registered = true; });

    watcher.activate({640, 20});
    ASSERT_TRUE(waitForPanel(true));
    click(panel()->topLeft() + controlCentre(false, 2));
    EXPECT_TRUE(waitUntil([&] { return registered; }, 15s)) << "the installed client was launched";

    const uint pid = QDBusConnection::sessionBus().interface()->servicePid(launched).value();
    if (pid > 0)
        ::kill(pid_t(pid), SIGTERM);
}

TEST_F(ShellTest, OpenTidalInThePanelBringsARunningTidalForward)
{
    DemoPlayerProcess tidal({.hidden = true});
    ASSERT_TRUE(tidal.start());
    startVellumWithItem();
    ASSERT_TRUE(x11.visibleWindows(tidal.processId()).isEmpty());

    watcher.activate({640, 20});
    ASSERT_TRUE(waitForPanel(true));
    click(panel()->topLeft() + panelPoint(false, [](const PlayerView& view) { return centreOf(view, view.topBar()); }));
    EXPECT_TRUE(waitUntil([&] { return !x11.visibleWindows(tidal.processId()).isEmpty(); }, 15s));
}

TEST_F(ShellTest, QuitInThePanelsMenuEndsVellum)
{
    startVellumWithItem();
    watcher.activate({640, 20});
    ASSERT_TRUE(waitForPanel(true));
    click(panel()->center(), 3);
    // Typed as a menu, as window managers, compositors and tray tests look for one.
    EXPECT_TRUE(waitUntil([&] {
        const QList<X11Probe::Window> windows = x11.visibleWindows(vellum.processId());
        return std::any_of(windows.begin(), windows.end(), [&](const X11Probe::Window& window) {
            return x11.atomNames(window.id, "_NET_WM_WINDOW_TYPE")
                .contains(QStringLiteral("_NET_WM_WINDOW_TYPE_POPUP_MENU"));
        });
    }));
    // "Quit Vellum" is the menu's last item: Up from no selection reaches it.
    pressKeys({QStringLiteral("Up"), QStringLiteral("Return")});
    ASSERT_TRUE(vellum.waitForFinished(10000));
    EXPECT_EQ(vellum.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(vellum.exitCode(), 0);
}

TEST_F(ShellTest, StartAtLoginInTheItemsMenuWritesAndRemovesTheAutostartEntry)
{
    QTemporaryDir configHome;
    ASSERT_TRUE(configHome.isValid());
    QProcessEnvironment environment = VellumProgram::environment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome.path());
    startVellum(vellum, environment);
    ASSERT_TRUE(watcher.waitForRegistration(1, 15s));
    const QString entryPath = configHome.filePath(QStringLiteral("autostart/app.vellum.Vellum.desktop"));
    const QString startAtLogin = QStringLiteral("Start at Login");

    auto entry = watcher.itemMenuEntry(startAtLogin);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->checked, false) << "off until the user turns it on";
    ASSERT_TRUE(watcher.clickItemMenuEntry(entry->id));
    ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(entryPath); }));
    QFile written(entryPath);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QByteArray contents = written.readAll();
    EXPECT_TRUE(
        contents.contains("\nExec=" + QFileInfo(QStringLiteral(VELLUM_PROGRAM)).canonicalFilePath().toUtf8() + '\n'))
        << contents.toStdString();
    EXPECT_EQ(watcher.itemMenuEntry(startAtLogin)->checked, true);

    ASSERT_TRUE(watcher.clickItemMenuEntry(entry->id));
    EXPECT_TRUE(waitUntil([&] { return !QFileInfo::exists(entryPath); }));
    EXPECT_EQ(watcher.itemMenuEntry(startAtLogin)->checked, false);
}

// A player Vellum does not know, made TIDAL from the Preferences window with the keyboard:
// followed at once, no restart, and listed in the settings file.
TEST_F(ShellTest, APlayerTickedInThePreferencesIsFollowedAsTidalAtOnce)
{
    QTemporaryDir configHome;
    ASSERT_TRUE(configHome.isValid());
    QProcessEnvironment environment = VellumProgram::environment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome.path());
    const QString otherId = QStringLiteral("org.example.Other");
    DemoPlayerProcess other({.instance = QStringLiteral("other"), .desktopEntry = otherId, .play = true});
    ASSERT_TRUE(other.start());
    const QString title = other.read(QStringLiteral("title"));
    startVellum(vellum, environment);
    ASSERT_TRUE(watcher.waitForRegistration(1, 15s));
    EXPECT_TRUE(label().isEmpty()) << "not TIDAL: " << label().toStdString();

    const auto entry = watcher.itemMenuEntry(QStringLiteral("Preferences…"));
    ASSERT_TRUE(entry);
    ASSERT_TRUE(watcher.clickItemMenuEntry(entry->id));
    std::optional<X11Probe::Window> window;
    ASSERT_TRUE(waitUntil([&] {
        for (const X11Probe::Window& each : x11.visibleWindows(vellum.processId())) {
            if (each.geometry.width() >= 400 && each.geometry.size() != panelSize)
                window = each;
        }
        return window.has_value();
    })) << "the window shows";
    const auto focusedWindow = [] {
        QProcess xdotool;
        xdotool.start(QStringLiteral("xdotool"), {QStringLiteral("getwindowfocus")});
        xdotool.waitForFinished(10000);
        return xdotool.readAllStandardOutput().trimmed().toUInt();
    };
    EXPECT_TRUE(waitUntil([&] { return focusedWindow() == window->id; })) << "and takes the keyboard";

    // The list comes first, on its first row: the one player on the bus.
    pressKeys({QStringLiteral("space")});
    EXPECT_TRUE(waitUntil([&] { return label().startsWith(QStringLiteral(" ") + title); }, 15s))
        << label().toStdString();
    const QString settingsPath = configHome.filePath(QStringLiteral("vellum/vellum.conf"));
    EXPECT_EQ(VellumSettings::read(settingsPath).tidalIdentities, QStringList{otherId});

    pressKeys({QStringLiteral("Escape")});
    EXPECT_TRUE(waitUntil([&] { return x11.visibleWindows(vellum.processId()).isEmpty(); })) << "Escape closes it";
}

TEST_F(ShellTest, StatusItemRegistersAgainWhenTheWatcherRestarts)
{
    startVellumWithItem();
    watcher.stop();
    ASSERT_TRUE(watcher.start());
    const auto again = watcher.waitForRegistration(2, 15s);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->argument, watcher.registrations().constFirst().argument) << "the same item";
    EXPECT_EQ(watcher.registrations().size(), 2) << "and no other (Qt's own tray icon never stands in)";
    EXPECT_EQ(watcher.itemString(QStringLiteral("Id")), QStringLiteral("Vellum"));
}

TEST_F(ShellTest, WithoutAWatcherATrayIconStandsInAndTogglesThePanel)
{
    watcher.stop();
    QProcess tray;
    startTray(tray);
    startVellum(vellum);

    const std::optional<QRect> icon = waitForTrayIcon();
    ASSERT_TRUE(icon);
    click(icon->center());
    ASSERT_TRUE(waitForPanel(true)) << "after a click at " << icon->center().x() << "," << icon->center().y()
                                    << "; the icon is now "
                                    << (x11.visibleSmallWindow(vellum.processId(), {64, 64}) ? "shown" : "gone")
                                    << ", vellum " << (vellum.state() == QProcess::Running ? "running" : "ended");
    EXPECT_EQ(panel()->left(), 1280 - PlayerView::side - 8) << "at the screen's right edge";
    EXPECT_EQ(panel()->top(), icon->bottom() + 1 + 6) << "6 below the icon";

    click(icon->center());
    EXPECT_TRUE(waitForPanel(false)) << "a second click on the icon closes it";
    click(icon->center());
    EXPECT_TRUE(waitForPanel(true)) << "and a third opens it again";
}

// A desktop whose tray starts after vellum (or restarts): the icon comes into the tray
// each time. While there is no status area at all, vellum says so once on standard error.
TEST_F(ShellTest, ATrayThatComesLaterTakesTheIconAndNoStatusAreaIsToldOnce)
{
    watcher.stop();
    startVellum(vellum, VellumProgram::environment(), QProcess::ForwardedOutputChannel);
    QString errors;
    const auto notices = [&] {
        errors += QString::fromUtf8(vellum.readAllStandardError());
        return errors.count(QStringLiteral("Vellum: no status area on this desktop"));
    };
    ASSERT_TRUE(waitUntil([&] { return notices() == 1; }, 15s)) << errors.toStdString();

    QProcess tray;
    startTray(tray);
    std::optional<QRect> icon = waitForTrayIcon();
    ASSERT_TRUE(icon) << "the icon docks in a tray that came after vellum";
    EXPECT_EQ(notices(), 1) << "told once while there was nowhere to show: " << errors.toStdString();
    click(icon->center());
    EXPECT_TRUE(waitForPanel(true));
    click(icon->center());
    EXPECT_TRUE(waitForPanel(false));

    // The tray goes: nowhere to show again, told again; a new tray takes the icon again.
    tray.terminate();
    ASSERT_TRUE(tray.waitForFinished(5000));
    ASSERT_TRUE(waitUntil([&] { return notices() == 2; }, 15s)) << errors.toStdString();
    startTray(tray);
    icon = waitForTrayIcon();
    ASSERT_TRUE(icon) << "and in one that came back";
    click(icon->center());
    EXPECT_TRUE(waitForPanel(true));
    EXPECT_EQ(notices(), 2) << errors.toStdString();
}

// The X server going away, as at logout, ends vellum without a crash, also with a window
// of its own open beside the panel: the consent dialog that a command for a TIDAL off the
// bus (found by its window, reached through its menu) opens while accessibility is off.
TEST_F(ShellTest, VellumEndsWithoutACrashWhenTheDisplayGoes)
{
    DemoPlayerProcess tidal({.noMpris = true});
    ASSERT_TRUE(tidal.start());
    startVellum(vellum, environmentWithTidalEntry("Exec=true\nStartupWMClass=demo-player\n"));
    ASSERT_TRUE(watcher.waitForRegistration(1, 15s));

    watcher.activate({640, 20});
    ASSERT_TRUE(waitForPanel(true));
    click(panel()->topLeft() + nextButtonCentre(false));
    std::optional<QRect> dialog;
    ASSERT_TRUE(waitUntil(
        [&] {
            for (const X11Probe::Window& window : x11.visibleWindows(vellum.processId())) {
                if (window.geometry.size() != panelSize)
                    dialog = window.geometry;
            }
            return dialog.has_value();
        },
        10s))
        << "the consent dialog opens";
    // A click on its text gives the text the focus, which it loses as the dialog goes.
    click(dialog->topLeft() + QPoint(dialog->width() / 2, 24));

    session.killDisplay();
    ASSERT_TRUE(vellum.waitForFinished(15000));
    EXPECT_EQ(vellum.exitStatus(), QProcess::NormalExit) << "not a crash (signal " << vellum.exitCode() << ")";
}

// The session bus going away takes the status item and the adapter's player with it:
// vellum says so in one line and quits.
TEST_F(ShellTest, VellumQuitsWhenTheSessionBusGoes)
{
    startVellum(vellum, VellumProgram::environment(), QProcess::ForwardedOutputChannel);
    ASSERT_TRUE(watcher.waitForRegistration(1, 15s));

    session.killBus();
    ASSERT_TRUE(vellum.waitForFinished(15000));
    EXPECT_EQ(vellum.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(vellum.exitCode(), 1);
    const QString errors = QString::fromUtf8(vellum.readAllStandardError());
    EXPECT_EQ(errors.count(QStringLiteral("session bus went away")), 1) << errors.toStdString();
}

TEST_F(ShellTest, SecondStartOpensTheRunningPanelAndLeavesWithoutAnAdapter)
{
    startVellumWithItem();
    ASSERT_FALSE(panel());
    QProcess second;
    QProcessEnvironment environment = VellumProgram::environment();
    const QByteArray marker = "VELLUM_SECOND_START=" + QByteArray::number(QCoreApplication::applicationPid());
    environment.insert(QStringLiteral("VELLUM_SECOND_START"), QString::number(QCoreApplication::applicationPid()));
    startVellum(second, environment, QProcess::SeparateChannels);
    ASSERT_TRUE(second.waitForFinished(10000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(second.readAllStandardOutput(), QByteArray("Vellum is already running; opening its panel.\n"));
    EXPECT_TRUE(waitForPanel(true)) << "the running copy opens its panel";
    EXPECT_EQ(processesMarked(marker), 0) << "no adapter started by the second copy";
    EXPECT_EQ(watcher.registrations().size(), 1);
    EXPECT_EQ(vellum.state(), QProcess::Running);
}

// A second start while the first is still starting (held after claiming the name, until the
// test releases it): the second waits for the first's answer and leaves with 0, and the
// first opens its panel once it has one.
TEST_F(ShellTest, ASecondStartDuringTheFirstsStartUpOpensItsPanelOnceThereIsOne)
{
    const QString release = QStringLiteral("app.vellum.Test.StartUpRelease");
    QProcessEnvironment held = VellumProgram::environment();
    held.insert(QStringLiteral("VELLUM_TEST_HOLD_START_UP"), release);
    startVellum(vellum, held);
    const QString connection = QStringLiteral("release on ") + session.bus().address();  // this bus's own
    const QDBusConnection bus = session.bus().connect(connection);
    const auto disconnect = qScopeGuard([&] { QDBusConnection::disconnectFromBus(connection); });
    const auto claimed = [&] {
        return bus.interface()->isServiceRegistered(QStringLiteral("app.vellum.Vellum")).value();
    };
    ASSERT_TRUE(waitUntil(claimed, 15s));

    QProcess second;
    startVellum(second, VellumProgram::environment(), QProcess::SeparateChannels);
    ASSERT_TRUE(waitUntil([&] { return second.state() == QProcess::NotRunning; }, 30s));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();
    EXPECT_EQ(second.readAllStandardOutput(), QByteArray("Vellum is already running; opening its panel.\n"));
    EXPECT_FALSE(panel()) << "nothing to open yet";

    ASSERT_TRUE(bus.interface()->registerService(release).isValid());
    EXPECT_TRUE(waitForPanel(true)) << "the request taken during start-up opens the panel";
    EXPECT_TRUE(watcher.waitForRegistration(1, 15s));
    EXPECT_EQ(vellum.state(), QProcess::Running);
}

// The menu desktops draw for the item themselves comes in the user's language, from the
// translation in vellum's own resources.
TEST_F(ShellTest, TheItemsMenuIsInTheUsersLanguage)
{
    QProcessEnvironment german = VellumProgram::environment();
    for (const QString& name : {QStringLiteral("LC_ALL"), QStringLiteral("LC_MESSAGES"), QStringLiteral("LANGUAGE")})
        german.remove(name);
    german.insert(QStringLiteral("LANG"), QStringLiteral("de_DE.UTF-8"));  // Qt reads it even where glibc lacks it
    startVellum(vellum, german);
    const auto item = watcher.waitForRegistration(1, 15s);
    ASSERT_TRUE(item);
    const std::optional<QString> menuPath = watcher.itemString(QStringLiteral("Menu"));
    ASSERT_TRUE(menuPath);

    QDBusMessage getLayout = QDBusMessage::createMethodCall(item->service(), *menuPath,
        QStringLiteral("com.canonical.dbusmenu"), QStringLiteral("GetLayout"));
    getLayout.setArguments({0, -1, QStringList()});
    QDBusPendingCall pending = watcher.hostConnection().asyncCall(getLayout, 5000);
    ASSERT_TRUE(waitUntil([&] { return pending.isFinished(); }));
    const QDBusMessage reply = pending.reply();
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    DBusMenuLayoutItem root;
    reply.arguments().at(1).value<QDBusArgument>() >> root;
    QStringList labels;
    for (const DBusMenuLayoutItem& child : root.children)
        labels << child.properties.value(QStringLiteral("label")).toString();
    for (const QString& label :
        {QStringLiteral("Player anzeigen"), QStringLiteral("TIDAL öffnen"), QStringLiteral("Vellum beenden")})
        EXPECT_TRUE(labels.contains(label)) << labels.join(u'|').toStdString();
}

}  // namespace
