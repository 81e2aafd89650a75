// Commands reaching TIDAL through its menu while another player is the one playing: the
// store, its real adapter following two demo players, and the real desktop services.

#include "AccessibilityConsent.h"
#include "AtSpiAccessibility.h"
#include "DesktopSession.h"
#include "LinuxWorkspace.h"
#include "LoopbackHttpServer.h"
#include "NowPlayingStore.h"
#include "Platform.h"
#include "QtPrinters.h"
#include "TidalControl.h"
#include "Wait.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

TEST(BackgroundControlTest, NextReachesTidalThroughItsMenuWhileAnotherPlayerIsCurrent)
{
    DesktopSession session;
    ASSERT_TRUE(session.isRunning()) << "Xvfb, dbus-daemon or at-spi2-core is missing";
    ASSERT_TRUE(session.setAccessibilityEnabled(true));
    DemoPlayerProcess tidal({});
    DemoPlayerProcess other({.instance = QStringLiteral("other"), .desktopEntry = QStringLiteral("org.example.Other"),
        .play = true});
    ASSERT_TRUE(tidal.start());
    ASSERT_TRUE(other.start());
    ASSERT_TRUE(waitUntil([&] { return session.accessibleProcesses().contains(uint(tidal.processId())); }, 15s));

    auto workspace = std::make_shared<LinuxWorkspace>(QDBusConnection::sessionBus());
    Platform::install(std::make_shared<AtSpiAccessibility>(QDBusConnection::sessionBus(), std::make_unique<ConsentDialog>()),
        workspace);
    NowPlayingStore store(NowPlayingStore::Options{.resourceDirectory = QStringLiteral(VELLUM_RESOURCE_DIR),
                                                   .catalogueUrl = LoopbackHttpServer::unreachableUrl});
    ASSERT_TRUE(waitUntil([&] { return store.activeBundleID() == QStringLiteral("org.example.Other"); }, 15s));
    ASSERT_TRUE(waitUntil([&] {
        return TidalControl::hasAccessibility() && !workspace->runningApplications(TidalControl::bundleID).isEmpty();
    }));
    const QString tidalTitle = tidal.read(QStringLiteral("title"));
    const QString otherTitle = other.read(QStringLiteral("title"));

    store.next();

    EXPECT_TRUE(waitUntil([&] { return tidal.read(QStringLiteral("title")) != tidalTitle; }));
    EXPECT_TRUE(TidalControl::waitForWalks(10s));
    EXPECT_EQ(other.read(QStringLiteral("title")), otherTitle);
    EXPECT_EQ(store.activeBundleID(), QStringLiteral("org.example.Other"));
    Platform::reset();
}

}  // namespace
