// Which player the adapter's stream takes for the current one (PlayerTracker), against
// real MPRIS players on a private session bus.

#include "MprisAdapterFixture.h"
#include "QtPrinters.h"
#include "Wait.h"

#include <gtest/gtest.h>

namespace {

using namespace Qt::StringLiterals;
using namespace AdapterTesting;

class PlayerTrackerTest : public MprisAdapterFixture {};

TEST_F(PlayerTrackerTest, TheCurrentPlayerIsTheOneThatLastStartedPlaying)
{
    DemoPlayer& tidal = addPlayer(u"tidal"_s, u"com.tidal.desktop"_s);
    DemoPlayer& other = addPlayer(u"other"_s, u"org.example.Other"_s);
    Stream stream;
    tidal.play();
    ASSERT_TRUE(stream.waitFor([](const QJsonObject& p) { return bundle(p) == u"com.tidal.desktop"_s && playing(p); }));

    const auto reportedSince = [&](std::size_t from, const QString& bundleIdentifier, bool isPlaying) {
        return stream.waitFor(
            [&](const QJsonObject& p) { return bundle(p) == bundleIdentifier && playing(p) == isPlaying; }, from);
    };
    const auto nextFrom = [&](const QString& bundleIdentifier, bool isPlaying) {
        return reportedSince(stream.payloads().size(), bundleIdentifier, isPlaying);
    };

    other.play();
    EXPECT_TRUE(nextFrom(u"org.example.Other"_s, true)) << "a player that starts playing becomes current";
    other.pause();
    EXPECT_TRUE(nextFrom(u"com.tidal.desktop"_s, true)) << "while another plays, a paused player is not current";

    // The stream names TIDAL now, so a command goes there and not to the other player.
    // Counted before sending: the stream may report the pause while `send` still waits for
    // its process to end.
    const std::size_t beforeSend = stream.payloads().size();
    EXPECT_EQ(send(u"2"_s), 0);
    EXPECT_TRUE(reportedSince(beforeSend, u"com.tidal.desktop"_s, false))
        << "with none playing, the last that played stays";
    EXPECT_FALSE(tidal.isPlaying());
    EXPECT_FALSE(other.isPlaying());

    other.play();
    EXPECT_TRUE(nextFrom(u"org.example.Other"_s, true));
    removePlayer(u"other"_s);
    EXPECT_TRUE(nextFrom(u"com.tidal.desktop"_s, false)) << "a player that leaves hands over";
}

}  // namespace
