// TIDAL's own MPRIS player as a way to TIDAL, against a demo player that hangs: every call
// is asynchronous, so the main thread goes on meanwhile and a change still ends.

#include "DesktopSession.h"
#include "MprisApplications.h"
#include "MprisTidalRemote.h"
#include "QtPrinters.h"
#include "TidalControl.h"
#include "Wait.h"

#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>

namespace {

using namespace std::chrono_literals;

TEST(MprisTidalRemoteTest, AHungTidalCostsTheMainThreadNothingAndTheVolumeChangeStillEnds)
{
    DesktopSession session;
    ASSERT_TRUE(session.isRunning()) << "Xvfb, dbus-daemon or at-spi2-core is missing";
    DemoPlayerProcess tidal({.instance = QStringLiteral("tidal-hifi"), .desktopEntry = QStringLiteral("tidal-hifi")});
    ASSERT_TRUE(tidal.start());
    auto players = std::make_shared<MprisApplications>(QDBusConnection::sessionBus());
    ASSERT_TRUE(waitUntil([&] { return players->tidalPlayer().has_value(); }));
    MprisTidalRemote remote(QDBusConnection::sessionBus(), players);
    ASSERT_EQ(remote.readiness(), TidalRemote::Readiness::ready);

    const auto pid = pid_t(tidal.processId());
    ASSERT_EQ(::kill(pid, SIGSTOP), 0);
    int turns = 0;  // of the main thread's event loop, while TIDAL does not answer
    QTimer turn;
    QObject::connect(&turn, &QTimer::timeout, [&] { ++turns; });
    turn.start(20);

    int ends = 0;
    for (const PlayerCommand command : {PlayerCommand::shuffle, PlayerCommand::repeat, PlayerCommand::next})
        remote.press({command, int(pid), TidalControl::playbackMenuTitle, TidalControl::titles(command)});
    ASSERT_TRUE(remote.changeVolume({int(pid), 0.05}, [&] { ++ends; }));
    EXPECT_EQ(ends, 0) << "the change is on its way, not over";
    EXPECT_TRUE(waitUntil([&] { return ends > 0; }, 15s));
    EXPECT_GT(turns, 0) << "the main thread waited for TIDAL";

    ASSERT_EQ(::kill(pid, SIGCONT), 0);
    // Answered or not, a change ends once.
    EXPECT_TRUE(waitUntil([&] { return tidal.read(QStringLiteral("status")) == QStringLiteral("Paused"); }));
    EXPECT_EQ(ends, 1);
}

}  // namespace
