// vellum's status item in real tray hosts from Debian, each started by the test on a
// desktop of its own beside a playing TIDAL (the demo player). The item is found on the
// host's bar in screenshots (the bar holds nothing else), clicked and scrolled with real X
// input (xdotool), and judged by what the user would see: vellum's panel, the player's
// state, the icon's pixels. One session per host runs every check in turn, which keeps
// the run short. KDE's Wayland session runs nested in a window on the test's display, so
// the same screenshots and input reach it; its programs' windows are XWayland's.
//
// The hosts this runs are those named in VELLUM_TRAY_HOSTS (comma-separated, "all" for
// every host), by default the two CI covers: the Ayatana indicator host and xfce4-panel's
// Status Tray (on a dark bar). With VELLUM_HOSTS_REPORT_DIR set, each host also leaves
// there a line of the compatibility table, a screenshot of its bar and its idle processor
// use (scripts/hosts turns them into docs/HOSTS.md).

#include "DesktopSession.h"
#include "HandPace.h"
#include "HostsPage.h"
#include "Openbox.h"
#include "PanelWaits.h"
#include "PlayerView.h"
#include "PointerInput.h"
#include "ProcessProbe.h"
#include "QtPrinters.h"
#include "TestFiles.h"
#include "TrayHost.h"
#include "TrayPixels.h"
#include "VellumProgram.h"
#include "VirtualDisplay.h"
#include "Wait.h"
#include "X11Probe.h"

#include <QHash>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

using namespace std::chrono_literals;
using PointerInput::click;

constexpr QSize panelSize(PlayerView::side, PlayerView::side);
constexpr int middleButton = 2;
constexpr int rightButton = 3;
constexpr int wheelUp = 4;
constexpr int wheelDown = 5;
constexpr double volumeStep = 0.05;
// The least contrast for a graphic a user must make out (WCAG 2, non-text contrast).
constexpr double legibleContrast = 3.0;
// A place on the screen away from the bar and the panel, for a press that closes the panel.
constexpr QPoint elsewhere(200, 600);
// Where the player's window is put, away from the bars and from where the panel opens: the
// window a user clicks on to get on with something else.
constexpr QPoint otherWindowPlace(440, 440);
// Clicks on the item in quick succession land this far either side of its centre, as a
// hand's do: at one point they make a double click (GTK's reaches 5 px), which MATE's
// notification area passes on as a second SecondaryActivate and after which xfce4-panel's
// Status Tray passes no click on at all.
constexpr QPoint clickNudge(3, 0);
// How far from the item's icon the panel may open and still be beside it (a host's click
// point may be the icon's corner, the pointer, or the bar's edge below the icon).
constexpr int besideItemReach = 48;

// What each host is known to do with an item. A check the host cannot pass (a label in a
// host that draws none) is still measured for the table, but not asserted.
struct HostCase {
    TrayHost::Kind kind;
    TrayHost::Bar bar;
    bool showsLabel;
    // The Ayatana host and sntray show the item's menu on a left click (sntray activates the
    // item on a double click only); neither calls Activate for it.
    bool leftClickShowsMenu;
    bool middleClick;
    // xfce4-panel's Status Tray never calls Scroll for the wheel (a bus monitor sees no
    // call), while the same input reaches the item through sntray and lxqt-panel.
    bool wheel;
    // Whether the icon's own pixels are drawn: xfce4-panel's Status Tray recolours the
    // symbolic icon with the GTK theme's text colour, which stays dark (the default light
    // theme) on a bar made dark in the panel's settings. Measured for the table only.
    bool drawsOwnPixels = true;
};

const HostCase hostCases[] = {
    {TrayHost::Kind::Ayatana, TrayHost::Bar::Default, true, true, true, true},
    {TrayHost::Kind::XfceSystray, TrayHost::Bar::Dark, false, false, true, false, false},
    {TrayHost::Kind::Sntray, TrayHost::Bar::Default, false, true, true, true},
    // gtk-sni-tray passes no wheel on.
    {TrayHost::Kind::GtkSniTray, TrayHost::Bar::Default, false, false, true, false},
    {TrayHost::Kind::Lxqt, TrayHost::Bar::Default, false, false, true, true},
    {TrayHost::Kind::Trayer, TrayHost::Bar::Default, false, false, true, true},
    {TrayHost::Kind::Mate, TrayHost::Bar::Default, true, false, true, true},
    // Cinnamon's tray applet shows no label.
    {TrayHost::Kind::Cinnamon, TrayHost::Bar::Default, false, false, true, true},
    // Plasma shows no label either (the title is in the item's tooltip).
    {TrayHost::Kind::KdeX11, TrayHost::Bar::Default, false, false, true, true},
    {TrayHost::Kind::KdeWayland, TrayHost::Bar::Default, false, false, true, true},
};

// Names the case after its host in test names and messages.
void PrintTo(const HostCase& host, std::ostream* out)
{
    *out << TrayHost::describe(host.kind).name;
}

std::vector<HostCase> selectedHosts()
{
    const QString named = qEnvironmentVariable("VELLUM_TRAY_HOSTS", QStringLiteral("ayatana,xfce-systray"));
    std::vector<HostCase> selected;
    for (const HostCase& host : hostCases) {
        if (named == u"all" || named.split(u',').contains(QLatin1String(TrayHost::describe(host.kind).name)))
            selected.push_back(host);
    }
    return selected;
}

// Where a host's results go for scripts/hosts, when it asks for them.
class HostReport {
public:
    explicit HostReport(const TrayHost::Description& host)
        : m_host(host)
        , m_directory(HostsPage::folder())
    {
    }

    bool wanted() const { return !m_directory.isEmpty(); }

    // The table's columns after the host's name and packages; a check never reached stays "–".
    static constexpr const char* columns[] = {"icon", "label", "left click", "second click", "click elsewhere", "menu",
        "middle click", "scroll", "late host"};

    void record(const char* check, bool works, const QString& note = {})
    {
        m_results.insert(QLatin1String(check), works ? QStringLiteral("yes") : QStringLiteral("no"));
        if (!note.isEmpty())
            m_notes << QLatin1String(check) + QStringLiteral(": ") + note;
    }
    void note(const QString& text) { m_notes << text; }

    void saveScreenshot(const QImage& image) const { HostsPage::saveScreenshot(QLatin1String(m_host.name), image); }

    void saveCpu(const QString& line) const { write(QStringLiteral(".cpu"), line.toUtf8() + '\n'); }

    ~HostReport()
    {
        QStringList cells;
        for (const char* column : columns)
            cells << m_results.value(QLatin1String(column), QStringLiteral("–"));
        write(QStringLiteral(".row"),
            QStringLiteral("| %1 | %2 | %3 | %4 |\n")
                .arg(QLatin1String(m_host.name), QLatin1String(m_host.packages), cells.join(QStringLiteral(" | ")),
                    m_notes.join(QStringLiteral("; ")))
                .toUtf8());
    }

private:
    QString path(const QString& suffix) const { return m_directory + u'/' + QLatin1String(m_host.name) + suffix; }
    void write(const QString& suffix, const QByteArray& contents) const
    {
        if (!wanted())
            return;
        writeFile(path(suffix), contents);
    }

    const TrayHost::Description& m_host;
    QString m_directory;
    QHash<QString, QString> m_results;
    QStringList m_notes;
};

class TrayHostTest : public ::testing::TestWithParam<HostCase>, protected PanelWaits {
protected:
    // A window manager, as every desktop with a tray has: without one, vellum's panel does
    // not open from a host's menu.
    void SetUp() override
    {
        ASSERT_TRUE(session.isRunning()) << "Xvfb, dbus-daemon or at-spi2-core is missing";
        ASSERT_TRUE(x11.isConnected());
        if (TrayHost::bringsWindowManager(GetParam().kind))
            return;
        ASSERT_TRUE(windowManager.start()) << "openbox is missing";
    }

    void TearDown() override
    {
        VellumProgram::end(vellum);
        programs.reset();
        host.reset();
    }

    std::optional<QRect> panel() override
    {
        for (const X11Probe::Window& window : programs->visibleWindowsAnywhere(vellum.processId())) {
            if (window.geometry.size() == panelSize)
                return window.geometry;
        }
        return std::nullopt;
    }
    // Beside the item: near its icon and clear of the bar.
    static bool besideItem(const QRect& panel, const QRect& icon, const QRect& bar)
    {
        const QRect reach = icon.adjusted(-besideItemReach, -besideItemReach, besideItemReach, besideItemReach);
        return panel.intersects(reach) && !panel.intersects(bar);
    }
    bool closePanel()
    {
        if (!panel())
            return true;
        click(elsewhere);
        return waitForPanel(false);
    }

    // Whether a pop-up menu shows (the Ayatana host's, after a click on the item).
    bool menuShows()
    {
        const QList<X11Probe::Window> windows = x11.viewableTopLevels();
        return std::any_of(windows.begin(), windows.end(), [&](const X11Probe::Window& window) {
            return x11.atomNames(window.id, "_NET_WM_WINDOW_TYPE").join(u' ').contains(u"MENU");
        });
    }

    // Puts the player's window at otherWindowPlace, out of the bar's way.
    std::optional<QRect> placeOtherWindow(const DemoPlayerProcess& tidal)
    {
        std::optional<QRect> placed;
        waitUntil(
            [&] {
                for (const X11Probe::Window& window : programs->visibleWindowsAnywhere(tidal.processId())) {
                    // The window manager's frame holds the window a title bar lower.
                    constexpr int frameAllowance = 48;
                    if ((window.geometry.topLeft() - otherWindowPlace).manhattanLength() < frameAllowance) {
                        placed = window.geometry;
                        return true;
                    }
                    programs->move(window.id, otherWindowPlace);
                }
                return false;
            },
            10s);
        return placed;
    }

    bool waitForStatus(const DemoPlayerProcess& tidal, const QString& status)
    {
        return waitUntil([&] { return tidal.read(QStringLiteral("status")) == status; }, 10s);
    }
    bool waitForVolume(const DemoPlayerProcess& tidal, double volume)
    {
        return waitUntil([&] { return std::abs(tidal.read(QStringLiteral("volume")).toDouble() - volume) < 0.001; },
            10s);
    }

    // Processor use of the host, the session bus and vellum over ten idle seconds, with
    // the track playing and the panel closed.
    QString idleCpu()
    {
        const auto seconds = [](const QList<qint64>& processes) {
            double total = 0;
            for (const qint64 process : processes)
                total += ProcessProbe::cpuSeconds(pid_t(process)).value_or(0);
            return total;
        };
        const QList<QList<qint64>> groups{host->processIds(), {session.bus().processId()}, {vellum.processId()}};
        QList<double> before;
        for (const QList<qint64>& group : groups)
            before << seconds(group);
        constexpr int windowSeconds = 10;
        QTest::qWait(windowSeconds * 1000);  // a measurement window, not a wait for an event
        QStringList shares;
        for (qsizetype i = 0; i < groups.size(); ++i)
            shares << QString::number(100 * (seconds(groups[i]) - before[i]) / windowSeconds, 'f', 1) + u'%';
        return QStringLiteral("host %1, session bus %2, vellum %3").arg(shares[0], shares[1], shares[2]);
    }

    DesktopSession session;
    X11Probe x11;           // the screen, and the host's X11 windows
    Openbox windowManager;  // ends after the host
    std::unique_ptr<TrayHost> host;
    // Where the player's and vellum's windows are: the test's display, or the XWayland of
    // the host's compositor.
    std::unique_ptr<X11Probe> programs;
    QProcess vellum;
};

TEST_P(TrayHostTest, ItemShowsAndAnswersInTheHost)
{
    const HostCase expected = GetParam();
    HostReport report(TrayHost::describe(expected.kind));
    host = std::make_unique<TrayHost>(expected.kind, expected.bar);
    if (!host->start()) {
        report.note(QStringLiteral("did not start: ") + host->failure());
        FAIL() << host->failure().toStdString();
    }
    // The programs in the host's session, once it is up.
    const QProcessEnvironment programEnvironment = host->programEnvironment();
    programs = std::make_unique<X11Probe>(programEnvironment.value(QStringLiteral("DISPLAY")).toLocal8Bit());
    ASSERT_TRUE(programs->isConnected());
    // TIDAL's Linux clients are Electron programs, which draw on X11 (XWayland) by default.
    QProcessEnvironment tidalEnvironment = programEnvironment;
    tidalEnvironment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    DemoPlayerProcess tidal({.play = true, .environment = tidalEnvironment});
    ASSERT_TRUE(tidal.start());
    // Once a window manager runs (Cinnamon's and KDE's come with the host).
    const std::optional<QRect> otherWindow = placeOtherWindow(tidal);
    ASSERT_TRUE(otherWindow) << "the player's window never moved out of the bar's way";
    ASSERT_TRUE(VellumProgram::start(vellum, VellumProgram::environment(programEnvironment)));

    const std::optional<QRect> icon = host->waitForIcon();
    report.record("icon", icon.has_value(), icon ? QString() : QStringLiteral("nothing drawn on the bar"));
    const QRect bar = *host->bar();
    const int shownFrom = icon ? icon->left() - 80 : bar.right() - 240;
    report.saveScreenshot(x11.grab(QRect(QPoint(std::max(bar.left(), shownFrom), bar.top()), bar.bottomRight())));
    if (report.wanted())
        report.saveCpu(idleCpu());
    ASSERT_TRUE(icon) << "nothing drawn on the host's bar";

    // A label is the track's title and artist beside the icon: far wider than the icon.
    const bool labelShows = waitUntil(
        [&] {
            const auto drawn = host->drawnArea();
            return drawn && drawn->width() > 4 * drawn->height();
        },
        expected.showsLabel ? 15s : 1s);
    report.record("label", labelShows);
    if (expected.showsLabel) {
        EXPECT_TRUE(labelShows);
    }
    if (expected.showsLabel && host->tellsLabels()) {
        // vellum cuts a long label with an ellipsis.
        const QString label =
            u' ' + tidal.read(QStringLiteral("title")) + QStringLiteral(" — ") + tidal.read(QStringLiteral("artist"));
        const auto holdsLabel = [&] {
            const QStringList held = host->indicatorLabels();
            return held.size() == 1
                && (held[0] == label
                    || (held[0].endsWith(u'…') && label.startsWith(held[0].chopped(1)) && held[0].size() > 8));
        };
        EXPECT_TRUE(waitUntil(holdsLabel, 10s))
            << "the host holds " << host->indicatorLabels().join(u'|').toStdString() << ", not " << label.toStdString();
    }

    const double contrast = TrayPixels::markContrast(x11.grab(*icon), host->barColour());
    report.note(QStringLiteral("contrast %1:1 on %2").arg(contrast, 0, 'f', 1).arg(QColor(host->barColour()).name()));
    if (expected.drawsOwnPixels) {
        EXPECT_GE(contrast, legibleContrast)
            << "the mark against the bar " << QColor(host->barColour()).name().toStdString();
    }

    const QPoint target = icon->center();
    // A left click: straight to the panel, or through the item's menu and its first entry.
    const auto showPlayerThroughMenu = [&](int button) {
        const std::optional<QPoint> entry = host->firstMenuEntryAfterClick(target, button);
        if (!entry)
            return false;
        click(*entry);
        return waitForPanel(true);
    };
    const auto leftClickOpensPanel = [&](QPoint at) {
        if (expected.leftClickShowsMenu)
            return showPlayerThroughMenu(1);
        click(at);
        return waitForPanel(true);
    };
    const bool leftClickOpens = leftClickOpensPanel(target - clickNudge);
    const std::optional<QRect> opened = panel();
    const bool opensBesideItem = opened && besideItem(*opened, *icon, bar);
    QStringList leftClickNotes;
    if (expected.leftClickShowsMenu)
        leftClickNotes << QStringLiteral("shows the menu");
    if (opened && !opensBesideItem)
        leftClickNotes << QStringLiteral("opens at %1,%2, away from the item").arg(opened->x()).arg(opened->y());
    report.record("left click", opensBesideItem, leftClickNotes.join(QStringLiteral(", ")));
    if (expected.leftClickShowsMenu)
        report.record("menu", leftClickOpens);
    EXPECT_TRUE(leftClickOpens) << "vellum's panel opens";
    if (opened) {
        EXPECT_TRUE(opensBesideItem) << "the panel at " << text(*opened) << " beside the icon at " << text(*icon)
                                     << " on the bar " << text(bar);
    }

    // A second click on the item closes the panel the first one opened. In the Ayatana host
    // it is a click that shows the item's menu again.
    if (leftClickOpens) {
        click(target + clickNudge);
        const bool secondClickCloses = waitForPanel(false);
        report.record("second click", secondClickCloses);
        if (!expected.leftClickShowsMenu) {
            EXPECT_TRUE(secondClickCloses) << "a second click on the item closes the panel";
        }
        if (waitUntil([&] { return menuShows(); }, expected.leftClickShowsMenu ? 5s : 0s)) {
            PointerInput::pressKeys({QStringLiteral("Escape")});
            EXPECT_TRUE(waitUntil([&] { return !menuShows(); }));
        }
    }
    EXPECT_TRUE(closePanel());

    // A click on another window closes the panel.
    const bool reopens = leftClickOpens && leftClickOpensPanel(target - clickNudge);
    if (leftClickOpens) {
        EXPECT_TRUE(reopens) << "a click on the item opens the panel again";
    }
    if (reopens) {
        const QPoint onOtherWindow = otherWindow->center();
        ASSERT_FALSE(panel().value_or(QRect()).contains(onOtherWindow)) << "the panel covers the other window";
        click(onOtherWindow);
        const bool clickElsewhereCloses = waitForPanel(false);
        report.record("click elsewhere", clickElsewhereCloses);
        EXPECT_TRUE(clickElsewhereCloses) << "a click on another window closes the panel";
    }
    EXPECT_TRUE(closePanel());
    if (!expected.leftClickShowsMenu) {
        const bool menuOpens = showPlayerThroughMenu(rightButton);
        report.record("menu", menuOpens);
        EXPECT_TRUE(menuOpens) << "the menu's \"Show Player\" opens the panel";
        EXPECT_TRUE(closePanel());
    }

    ASSERT_EQ(tidal.read(QStringLiteral("status")), QStringLiteral("Playing"));
    click(target - clickNudge, middleButton);
    bool middleClickToggles = waitForStatus(tidal, QStringLiteral("Paused"));
    if (middleClickToggles) {
        waitAsAHandWouldBeforePressingAgain();
        click(target + clickNudge, middleButton);
        middleClickToggles = waitForStatus(tidal, QStringLiteral("Playing"));
    }
    report.record("middle click", middleClickToggles);
    if (expected.middleClick) {
        EXPECT_TRUE(middleClickToggles) << "a middle click pauses and plays again";
    }

    // Down first: the player starts at full volume, where a notch up changes nothing.
    const double volume = tidal.read(QStringLiteral("volume")).toDouble();
    click(target, wheelDown);
    bool wheelChangesVolume = waitForVolume(tidal, volume - volumeStep);
    if (wheelChangesVolume) {
        click(target, wheelUp);
        wheelChangesVolume = waitForVolume(tidal, volume);
    }
    report.record("scroll", wheelChangesVolume);
    if (expected.wheel) {
        EXPECT_TRUE(wheelChangesVolume) << "a notch down lowers the volume by " << volumeStep << ", one up restores it";
    }
    EXPECT_TRUE(closePanel());

    // A host that comes after vellum (a panel restarted, a session whose tray starts late).
    // The pointer leaves the bar first: lxqt-panel highlights the item under it with a box
    // the bar's full height, which the pixel check takes for a border and looks past.
    PointerInput::moveTo(elsewhere);
    ASSERT_TRUE(host->stop());
    ASSERT_TRUE(host->start()) << host->failure().toStdString();
    const bool lateHostShowsItem = host->waitForIcon().has_value();
    report.record("late host", lateHostShowsItem);
    EXPECT_TRUE(lateHostShowsItem) << "the item shows in a host started after vellum";
}

INSTANTIATE_TEST_SUITE_P(Hosts, TrayHostTest, ::testing::ValuesIn(selectedHosts()),
    [](const ::testing::TestParamInfo<HostCase>& host) {
        QString name = QLatin1String(TrayHost::describe(host.param.kind).name);
        return name.remove(u'-').toStdString();
    });

}  // namespace
