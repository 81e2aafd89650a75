// Finding and opening applications on a desktop session of the test's own: players by
// their MPRIS desktop entry (TIDAL's by every id of its table), windows by their class,
// TIDAL opened through the first installed client's desktop entry in a private XDG data
// directory, else the web player through the default https handler.

#include "DesktopSession.h"
#include "LinuxWorkspace.h"
#include "LoopbackHttpServer.h"
#include "NowPlayingStore.h"
#include "Openbox.h"
#include "ProcessProbe.h"
#include "QtPrinters.h"
#include "TestFiles.h"
#include "TidalControl.h"
#include "TidalIdentity.h"
#include "Wait.h"
#include "X11Probe.h"

#include <QDBusConnectionInterface>
#include <QDBusServiceWatcher>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

namespace {

using namespace std::chrono_literals;
using Running = QList<Workspace::RunningApplication>;

class LinuxWorkspaceTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_session.isRunning()) << "Xvfb or dbus-daemon is missing";
        ASSERT_TRUE(m_dataHome.isValid());
        ASSERT_TRUE(m_configHome.isValid());
        // Desktop entries and default handlers are looked up here first; set before the
        // first lookup.
        qputenv("XDG_DATA_HOME", m_dataHome.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", m_configHome.path().toUtf8());
        ASSERT_TRUE(QDir(m_dataHome.path()).mkpath(QStringLiteral("applications")));
    }

    void writeDesktopEntry(const QString& id, const QString& body)
    {
        ASSERT_TRUE(::writeDesktopEntry(m_dataHome.path(), id, id, body.toUtf8()));
    }

    bool shows(const QString& id, const Running& expected)
    {
        return waitUntil([&] { return m_workspace->runningApplications(id) == expected; });
    }

    DesktopSession m_session;
    QTemporaryDir m_dataHome;
    QTemporaryDir m_configHome;
    std::unique_ptr<LinuxWorkspace> m_workspace;
};

TEST_F(LinuxWorkspaceTest, PlayersAreFoundByTheirDesktopEntryAndForgottenWhenTheyLeave)
{
    DemoPlayerProcess early({.instance = QStringLiteral("early")});
    ASSERT_TRUE(early.start());
    // TIDAL's table with one id of the user's own.
    m_workspace = std::make_unique<LinuxWorkspace>(QDBusConnection::sessionBus(),
        TidalIdentities({QStringLiteral("org.example.MyTidal")}));  // lists the bus
    DemoPlayerProcess other({.instance = QStringLiteral("other"), .desktopEntry = QStringLiteral("org.example.Other")});
    DemoPlayerProcess hifi({.instance = QStringLiteral("hifi"), .desktopEntry = QStringLiteral("tidal-hifi")});
    // No DesktopEntry: known by its bus name.
    DemoPlayerProcess highTide({.instance = QStringLiteral("io.github.nokse22.high-tide"), .desktopEntry = QString()});
    DemoPlayerProcess mine({.instance = QStringLiteral("mine"), .desktopEntry = QStringLiteral("org.example.MyTidal")});
    for (DemoPlayerProcess* player : {&other, &hifi, &highTide, &mine})
        ASSERT_TRUE(player->start());  // announced by the bus's signal

    // None has played: TIDAL's player is the one that appeared last, and its process comes
    // first, the others' in the order they appeared.
    const int tidalProcesses[] = {int(mine.processId()), int(early.processId()), int(hifi.processId()),
        int(highTide.processId())};
    EXPECT_TRUE(shows(TidalIdentity::bundleIdentifier,
        {{tidalProcesses[0]}, {tidalProcesses[1]}, {tidalProcesses[2]}, {tidalProcesses[3]}}));
    EXPECT_TRUE(shows(QStringLiteral("org.example.Other"), {{int(other.processId())}}));
    EXPECT_TRUE(shows(QStringLiteral("com.Tidal.Desktop"), {}));

    ::kill(pid_t(early.processId()), SIGTERM);
    EXPECT_TRUE(
        shows(TidalIdentity::bundleIdentifier, {{tidalProcesses[0]}, {tidalProcesses[2]}, {tidalProcesses[3]}}));
}

TEST_F(LinuxWorkspaceTest, WithoutAPlayerAWindowOfTheEntrysClassCounts)
{
    // The demo player's windows have the class of its program name; the client installed
    // is one of the table's later ids.
    writeDesktopEntry(QStringLiteral("tidal-hifi"), QStringLiteral("Exec=true\nStartupWMClass=demo-player\n"));
    m_workspace = std::make_unique<LinuxWorkspace>(QDBusConnection::sessionBus());
    EXPECT_TRUE(shows(TidalIdentity::bundleIdentifier, {}));

    DemoPlayerProcess player(
        {.instance = QStringLiteral("window"), .desktopEntry = QStringLiteral("org.example.Other")});
    ASSERT_TRUE(player.start());
    EXPECT_TRUE(shows(TidalIdentity::bundleIdentifier, {{int(player.processId())}}));
}

TEST_F(LinuxWorkspaceTest, OpenTidalLaunchesTheFirstInstalledClient)
{
    writeDesktopEntry(QStringLiteral("io.github.nokse22.high-tide"),
        QStringLiteral("Exec=") + QStringLiteral(VELLUM_DEMO_PLAYER)
            + QStringLiteral(" --instance=launched --hidden\n"));
    m_workspace = std::make_unique<LinuxWorkspace>(QDBusConnection::sessionBus());
    EXPECT_EQ(m_workspace->applicationLocation(TidalIdentity::bundleIdentifier),
        m_dataHome.filePath(QStringLiteral("applications/io.github.nokse22.high-tide.desktop")));
    TidalControl control(std::shared_ptr<Workspace>(std::move(m_workspace)), {});

    const QString launched = QStringLiteral("org.mpris.MediaPlayer2.launched");
    QDBusServiceWatcher watcher(launched, QDBusConnection::sessionBus(), QDBusServiceWatcher::WatchForRegistration);
    bool registered = false;
    QObject::connect(&watcher, &QDBusServiceWatcher::serviceRegistered, [&] { registered = true; });

    NowPlayingStore store(control,
        NowPlayingStore::Options{.adapterDirectory = QStringLiteral("/nonexistent"),
            .catalogueUrl = LoopbackHttpServer::unreachableUrl});
    store.openTidal();
    EXPECT_TRUE(waitUntil([&] { return registered; }, 15s));
    EXPECT_EQ(ProcessProbe::zombieChildCount(), 0u);

    const uint pid = QDBusConnection::sessionBus().interface()->servicePid(launched).value();
    ASSERT_GT(pid, 0u);
    ::kill(pid_t(pid), SIGTERM);
}

TEST_F(LinuxWorkspaceTest, OpenTidalAsksARunningTidalToRaiseItself)
{
    DemoPlayerProcess player({.hidden = true});
    ASSERT_TRUE(player.start());
    m_workspace = std::make_unique<LinuxWorkspace>(QDBusConnection::sessionBus());
    ASSERT_TRUE(shows(TidalIdentity::bundleIdentifier, {{int(player.processId())}}));
    TidalControl control(std::shared_ptr<Workspace>(std::move(m_workspace)), {});
    X11Probe probe;
    ASSERT_TRUE(probe.visibleWindows(player.processId()).isEmpty());

    NowPlayingStore store(control,
        NowPlayingStore::Options{.adapterDirectory = QStringLiteral("/nonexistent"),
            .catalogueUrl = LoopbackHttpServer::unreachableUrl});
    store.openTidal();
    EXPECT_TRUE(waitUntil([&] { return !probe.visibleWindows(player.processId()).isEmpty(); }, 15s));
}

TEST_F(LinuxWorkspaceTest, ATidalThatCannotRaiseItselfIsBroughtForwardByTheWindowManager)
{
    X11Probe probe;
    Openbox windowManager;
    ASSERT_TRUE(windowManager.start()) << "openbox is missing";

    DemoPlayerProcess tidal({.cannotRaise = true});
    ASSERT_TRUE(tidal.start());
    ASSERT_TRUE(waitUntil([&] { return probe.activeProcess() == quint32(tidal.processId()); }, 15s));
    // Another application's window comes up later and takes the focus.
    DemoPlayerProcess other({.instance = QStringLiteral("other"), .desktopEntry = QStringLiteral("org.example.Other")});
    ASSERT_TRUE(other.start());
    ASSERT_TRUE(waitUntil([&] { return probe.activeProcess() == quint32(other.processId()); }, 15s));

    m_workspace = std::make_unique<LinuxWorkspace>(QDBusConnection::sessionBus());
    ASSERT_TRUE(shows(TidalIdentity::bundleIdentifier, {{int(tidal.processId())}}));
    TidalControl control(std::shared_ptr<Workspace>(std::move(m_workspace)), {});
    NowPlayingStore store(control,
        NowPlayingStore::Options{.adapterDirectory = QStringLiteral("/nonexistent"),
            .catalogueUrl = LoopbackHttpServer::unreachableUrl});
    store.openTidal();
    EXPECT_TRUE(waitUntil([&] { return probe.activeProcess() == quint32(tidal.processId()); }, 15s));
}

TEST_F(LinuxWorkspaceTest, WithNoClientInstalledOpenTidalAsksTheDefaultHttpsHandler)
{
    // A stand-in browser: the default handler of https addresses, writing down what it opens.
    const QString opened = m_dataHome.filePath(QStringLiteral("opened"));
    const QString handler = m_dataHome.filePath(QStringLiteral("stand-in-browser"));
    QFile script(handler);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + opened.toUtf8() + "'\n");
    script.close();
    ASSERT_TRUE(script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    writeDesktopEntry(QStringLiteral("org.example.Browser"),
        QStringLiteral("Exec=%1 %u\nMimeType=x-scheme-handler/https;x-scheme-handler/http;\n").arg(handler));
    QFile defaults(m_configHome.filePath(QStringLiteral("mimeapps.list")));
    ASSERT_TRUE(defaults.open(QIODevice::WriteOnly));
    defaults.write("[Default Applications]\nx-scheme-handler/https=org.example.Browser.desktop\n");
    defaults.close();

    m_workspace = std::make_unique<LinuxWorkspace>(QDBusConnection::sessionBus());
    EXPECT_EQ(m_workspace->applicationLocation(TidalIdentity::bundleIdentifier), std::nullopt);
    TidalControl control(std::shared_ptr<Workspace>(std::move(m_workspace)), {});
    NowPlayingStore store(control,
        NowPlayingStore::Options{.adapterDirectory = QStringLiteral("/nonexistent"),
            .catalogueUrl = LoopbackHttpServer::unreachableUrl});
    store.openTidal();

    QFile log(opened);
    EXPECT_TRUE(waitUntil([&] { return log.exists() && log.size() > 0; }, 15s));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_EQ(log.readAll().trimmed(), "https://listen.tidal.com");
}

TEST_F(LinuxWorkspaceTest, UnknownOrUnsafeIdsHaveNoLocation)
{
    writeDesktopEntry(QStringLiteral("org.example.Hidden"), QStringLiteral("Exec=true\nHidden=true\n"));
    m_workspace = std::make_unique<LinuxWorkspace>(QDBusConnection::sessionBus());
    for (const QString& id : {QStringLiteral("org.example.Missing"), QStringLiteral("org.example.Hidden"),
             QStringLiteral("../applications/org.example.Hidden"), QString()}) {
        EXPECT_EQ(m_workspace->applicationLocation(id), std::nullopt) << id.toStdString();
    }
}

}  // namespace
