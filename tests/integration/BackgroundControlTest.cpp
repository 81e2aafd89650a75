// Commands reaching TIDAL while another player is the one playing, with the session's
// accessibility off: the store, its real adapter following two demo players, and the real
// desktop services, which reach TIDAL's own MPRIS player directly.

#include "DesktopSession.h"
#include "LinuxDesktop.h"
#include "LoopbackHttpServer.h"
#include "NowPlayingStore.h"
#include "QtPrinters.h"
#include "TidalControl.h"
#include "Wait.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

TEST(BackgroundControlTest, CommandsReachTidalsPlayerWhileAnotherIsCurrentWithoutAccessibility)
{
    DesktopSession session;
    ASSERT_TRUE(session.isRunning()) << "Xvfb, dbus-daemon or at-spi2-core is missing";
    ASSERT_EQ(session.accessibilityEnabled(), false);
    DemoPlayerProcess tidal({.instance = QStringLiteral("tidal-hifi"), .desktopEntry = QStringLiteral("tidal-hifi")});
    DemoPlayerProcess other(
        {.instance = QStringLiteral("other"), .desktopEntry = QStringLiteral("org.example.Other"), .play = true});
    ASSERT_TRUE(tidal.start());
    ASSERT_TRUE(other.start());

    const DesktopServices desktop = LinuxDesktop::services(QDBusConnection::sessionBus());
    TidalControl control(desktop.workspace, desktop.tidalRemotes);
    NowPlayingStore store(control,
        NowPlayingStore::Options{.adapterDirectory = QStringLiteral(VELLUM_ADAPTER_DIR),
            .catalogueUrl = LoopbackHttpServer::unreachableUrl});
    ASSERT_TRUE(waitUntil([&] { return store.activeBundleID() == QStringLiteral("org.example.Other"); }, 15s));
    // TIDAL's player is on the bus: nothing to turn on.
    ASSERT_TRUE(waitUntil([&] { return !control.needsConsent(); }));
    EXPECT_FALSE(store.offersBackgroundControls());
    const QString otherTitle = other.read(QStringLiteral("title"));

    const QString tidalTitle = tidal.read(QStringLiteral("title"));
    store.next();
    EXPECT_TRUE(waitUntil([&] { return tidal.read(QStringLiteral("title")) != tidalTitle; }));

    ASSERT_EQ(tidal.read(QStringLiteral("status")), QStringLiteral("Paused"));
    store.togglePlayPause();
    EXPECT_TRUE(waitUntil([&] { return tidal.read(QStringLiteral("status")) == QStringLiteral("Playing"); }));

    const QString shuffle = tidal.read(QStringLiteral("shuffle"));
    store.toggleShuffle();
    EXPECT_TRUE(waitUntil([&] { return tidal.read(QStringLiteral("shuffle")) != shuffle; }));

    EXPECT_EQ(other.read(QStringLiteral("title")), otherTitle);
    EXPECT_EQ(other.read(QStringLiteral("status")), QStringLiteral("Playing"));
    EXPECT_EQ(session.accessibilityEnabled(), false);
}

}  // namespace
