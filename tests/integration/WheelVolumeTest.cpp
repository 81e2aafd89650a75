// The wheel over the status item moving TIDAL's volume: the item on a private bus, turned by a
// host of the test's own, the store's volume changes, and TIDAL's own MPRIS player (a demo
// player) on the same bus, whose volume writes are counted.

#include "DemoPlayer.h"
#include "FakeDesktop.h"
#include "MprisApplications.h"
#include "MprisService.h"
#include "MprisTidalRemote.h"
#include "NowPlayingStore.h"
#include "PrivateBus.h"
#include "StandardErrorCapture.h"
#include "StatusNotifierItem.h"
#include "TidalControl.h"
#include "TidalIdentity.h"
#include "Wait.h"

#include <QDBusMessage>
#include <QDBusPendingCall>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

using namespace std::chrono_literals;

constexpr double volumeStep = 0.05;  // a notch, as the application turns it

DemoTrack song()
{
    return {.trackId = QStringLiteral("/app/vellum/test/track/1"),
        .title = QStringLiteral("Song"),
        .artists = {QStringLiteral("Artist")},
        .album = QStringLiteral("Album"),
        .lengthMicroseconds = 180'000'000};
}

// TIDAL's player as a way to TIDAL, counting the volume changes on their way.
class CountedChanges final : public TidalRemote {
public:
    explicit CountedChanges(std::shared_ptr<TidalRemote> way)
        : m_way(std::move(way))
    {
    }

    int onTheirWay = 0;

    Readiness readiness() const override { return m_way->readiness(); }
    void requestConsent() override { m_way->requestConsent(); }
    void press(const Press& press) override { m_way->press(press); }
    bool changeVolume(const VolumeChange& change, std::function<void()> ended) override
    {
        const bool started = m_way->changeVolume(change, [this, ended = std::move(ended)] {
            --onTheirWay;
            if (ended)
                ended();
        });
        onTheirWay += started ? 1 : 0;
        return started;
    }

private:
    std::shared_ptr<TidalRemote> m_way;
};

class WheelVolumeTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_bus.isRunning()) << "dbus-daemon is missing";
        ASSERT_TRUE(m_service.publish(m_bus.connect(QStringLiteral("tidal"))));
        m_players = std::make_shared<MprisApplications>(m_bus.connect(QStringLiteral("vellum")));
        ASSERT_TRUE(waitUntil([&] { return m_players->tidalPlayer().has_value(); }));
        m_workspace->running[TidalIdentity::bundleIdentifier] = {Workspace::RunningApplication{4242}};
        m_changes = std::make_shared<CountedChanges>(
            std::make_shared<MprisTidalRemote>(m_bus.connect(QStringLiteral("vellum")), m_players));
        m_control = std::make_unique<TidalControl>(m_workspace, TidalRemotes{m_changes});
        QObject::connect(&m_player, &DemoPlayer::propertiesChanged,
            [this](const QVariantMap& changed) { m_volumeWrites += changed.contains(QStringLiteral("Volume")); });
        m_store = std::make_unique<NowPlayingStore>(*m_control,
            NowPlayingStore::Options{.adapterDirectory = QStringLiteral("/nonexistent"),
                .catalogueUrl = QStringLiteral("http://127.0.0.1:1")});
        m_item = std::make_unique<StatusNotifierItem>(m_bus.connect(QStringLiteral("item")));
        QObject::connect(m_item.get(), &StatusItem::wheelTurned, m_store.get(),
            [this](int notches) { m_store->changeVolume(notches * volumeStep); });
    }

    void TearDown() override
    {
        EXPECT_TRUE(changesDone());
        m_item.reset();
        m_store.reset();
        m_control.reset();
        m_changes.reset();
        m_players.reset();
        for (const char* name : {"tidal", "vellum", "item", "host"})
            QDBusConnection::disconnectFromBus(QString::fromLatin1(name));
    }

    // A host's Scroll, answered while the event loop runs.
    bool scroll(int delta)
    {
        QDBusMessage message = QDBusMessage::createMethodCall(m_bus.connect(QStringLiteral("item")).baseService(),
            QStringLiteral("/StatusNotifierItem"), QStringLiteral("org.kde.StatusNotifierItem"),
            QStringLiteral("Scroll"));
        message << delta << QStringLiteral("vertical");
        const QDBusPendingCall call = m_host.asyncCall(message);
        return waitUntil([&] { return call.isFinished(); }) && !call.isError();
    }

    bool waitForVolume(double volume)
    {
        return waitUntil([&] { return std::abs(m_player.volume() - volume) < 1e-9; });
    }

    // Until the changes on their way have ended, serving the player meanwhile (it answers
    // on this thread), and then the next, which starts as the last one's end comes back.
    bool changesDone()
    {
        return waitUntil([&] { return m_changes->onTheirWay == 0; });
    }
    void settle()
    {
        for (int round = 0; round < 2; ++round) {
            ASSERT_TRUE(changesDone());
            QCoreApplication::processEvents();
        }
    }

    PrivateBus m_bus;
    DemoPlayer m_player{{song()}};
    MprisService m_service{&m_player, MprisIdentity{}};
    std::shared_ptr<FakeWorkspace> m_workspace = std::make_shared<FakeWorkspace>();
    std::shared_ptr<MprisApplications> m_players;
    std::shared_ptr<CountedChanges> m_changes;
    std::unique_ptr<TidalControl> m_control;
    std::unique_ptr<NowPlayingStore> m_store;
    std::unique_ptr<StatusNotifierItem> m_item;
    QDBusConnection m_host = m_bus.connect(QStringLiteral("host"));
    int m_volumeWrites = 0;
};

TEST_F(WheelVolumeTest, ALightTouchpadSwipeMovesTheVolumeOneStepAtMost)
{
    m_player.setVolume(0.2);
    // A notch up and down: the host (one nobody knows, so sending Qt's angle) is known now.
    ASSERT_TRUE(scroll(120));
    ASSERT_TRUE(waitForVolume(0.2 + volumeStep));
    ASSERT_TRUE(scroll(-120));
    ASSERT_TRUE(waitForVolume(0.2));

    // Twenty eighths of a notch, 1.3 notches in all.
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(scroll(8));
    settle();
    EXPECT_NEAR(m_player.volume(), 0.2 + volumeStep, 1e-9);
}

TEST_F(WheelVolumeTest, ABurstOfStepsIsOneWriteAtATimeAndLosesNone)
{
    m_player.setVolume(0.2);
    m_volumeWrites = 0;
    StandardErrorCapture standardError;
    constexpr int steps = 1000;
    for (int i = 0; i < steps; ++i)
        m_store->changeVolume(-0.0001);
    settle();
    ASSERT_TRUE(waitForVolume(0.1));
    settle();
    // The first step, then all the others together once it was over.
    EXPECT_EQ(m_volumeWrites, 2);
    EXPECT_NEAR(m_player.volume(), 0.1, 1e-9);
    EXPECT_EQ(standardError.text().toStdString(), "");
}

}  // namespace
