// Finding and opening applications on a desktop session of the test's own: players by
// their MPRIS desktop entry, windows by their class, TIDAL opened through its desktop
// entry in a private XDG data directory.

#include "DesktopSession.h"
#include "LinuxWorkspace.h"
#include "NowPlayingStore.h"
#include "LoopbackHttpServer.h"
#include "Platform.h"
#include "ProcessProbe.h"
#include "QtPrinters.h"
#include "TidalControl.h"
#include "Wait.h"

#include <QDBusConnectionInterface>
#include <QDBusServiceWatcher>
#include <QDir>
#include <QFile>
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
        // Desktop entries are looked up here first; set before the first lookup.
        qputenv("XDG_DATA_HOME", m_dataHome.path().toUtf8());
        ASSERT_TRUE(QDir(m_dataHome.path()).mkpath(QStringLiteral("applications")));
    }

    void TearDown() override { Platform::reset(); }

    void writeDesktopEntry(const QString& id, const QString& body)
    {
        QFile file(m_dataHome.filePath(QStringLiteral("applications/") + id + QStringLiteral(".desktop")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[Desktop Entry]\nType=Application\nName=" + id.toUtf8() + "\n" + body.toUtf8());
    }

    bool shows(const QString& id, const Running& expected)
    {
        return waitUntil([&] { return m_workspace->runningApplications(id) == expected; });
    }

    DesktopSession m_session;
    QTemporaryDir m_dataHome;
    std::unique_ptr<LinuxWorkspace> m_workspace;
};

TEST_F(LinuxWorkspaceTest, PlayersAreFoundByTheirDesktopEntryAndForgottenWhenTheyLeave)
{
    DemoPlayerProcess early({.instance = QStringLiteral("early")});
    ASSERT_TRUE(early.start());
    m_workspace = std::make_unique<LinuxWorkspace>(QDBusConnection::sessionBus());  // lists the bus
    DemoPlayerProcess other({.instance = QStringLiteral("other"), .desktopEntry = QStringLiteral("org.example.Other")});
    DemoPlayerProcess late({.instance = QStringLiteral("late")});
    ASSERT_TRUE(other.start());
    ASSERT_TRUE(late.start());  // announced by the bus's signal

    EXPECT_TRUE(shows(TidalControl::bundleID, {{int(early.processId())}, {int(late.processId())}}));
    EXPECT_TRUE(shows(QStringLiteral("org.example.Other"), {{int(other.processId())}}));
    EXPECT_TRUE(shows(QStringLiteral("com.Tidal.Desktop"), {}));

    ::kill(pid_t(early.processId()), SIGTERM);
    EXPECT_TRUE(shows(TidalControl::bundleID, {{int(late.processId())}}));
}

TEST_F(LinuxWorkspaceTest, WithoutAPlayerAWindowOfTheEntrysClassCounts)
{
    // The demo player's windows have the class of its program name.
    writeDesktopEntry(TidalControl::bundleID, QStringLiteral("Exec=true\nStartupWMClass=demo-player\n"));
    m_workspace = std::make_unique<LinuxWorkspace>(QDBusConnection::sessionBus());
    EXPECT_TRUE(shows(TidalControl::bundleID, {}));

    DemoPlayerProcess player({.instance = QStringLiteral("window"), .desktopEntry = QStringLiteral("org.example.Other")});
    ASSERT_TRUE(player.start());
    EXPECT_TRUE(shows(TidalControl::bundleID, {{int(player.processId())}}));
}

TEST_F(LinuxWorkspaceTest, OpenTidalLaunchesItsDesktopEntry)
{
    writeDesktopEntry(TidalControl::bundleID,
        QStringLiteral("Exec=") + QStringLiteral(VELLUM_DEMO_PLAYER) + QStringLiteral(" --instance=launched --hidden\n"));
    m_workspace = std::make_unique<LinuxWorkspace>(QDBusConnection::sessionBus());
    EXPECT_EQ(m_workspace->applicationLocation(TidalControl::bundleID),
        m_dataHome.filePath(QStringLiteral("applications/com.tidal.desktop.desktop")));
    Platform::install(nullptr, std::shared_ptr<Workspace>(std::move(m_workspace)));

    const QString launched = QStringLiteral("org.mpris.MediaPlayer2.launched");
    QDBusServiceWatcher watcher(launched, QDBusConnection::sessionBus(), QDBusServiceWatcher::WatchForRegistration);
    bool registered = false;
    QObject::connect(&watcher, &QDBusServiceWatcher::serviceRegistered, [&] { registered = true; });

    NowPlayingStore store(NowPlayingStore::Options{.resourceDirectory = QStringLiteral("/nonexistent"),
                                                   .catalogueUrl = LoopbackHttpServer::unreachableUrl});
    store.openTidal();
    EXPECT_TRUE(waitUntil([&] { return registered; }, 15s));
    EXPECT_EQ(ProcessProbe::zombieChildCount(), 0u);

    const uint pid = QDBusConnection::sessionBus().interface()->servicePid(launched).value();
    ASSERT_GT(pid, 0u);
    ::kill(pid_t(pid), SIGTERM);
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
