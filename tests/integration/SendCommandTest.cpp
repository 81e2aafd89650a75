// The adapter's one-shot modes (`send`, `seek`) against real MPRIS players on a private
// session bus, with a stream running and without one.

#include "MprisAdapterFixture.h"
#include "QtPrinters.h"
#include "Wait.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace Qt::StringLiterals;
using namespace AdapterTesting;

class SendCommandTest : public MprisAdapterFixture {};

TEST_F(SendCommandTest, ASeekMovesTheTrackItNamesAndNoOther)
{
    DemoPlayer& player = addPlayer(u"tidal"_s, u"com.tidal.desktop"_s);
    player.play();
    player.pause();
    const auto at = [&](double seconds) {
        return waitUntil([&] { return std::abs(double(player.positionMicroseconds()) / 1e6 - seconds) < 0.01; });
    };

    // No stream: `seek` finds the player itself.
    EXPECT_EQ(seek({u"50"_s}), 0);
    EXPECT_TRUE(at(50));

    Stream stream;
    ASSERT_TRUE(stream.waitForTitle(u"Song 1"_s));
    EXPECT_EQ(seek({u"93.5"_s, u"/app/vellum/test/track/1"_s}), 0);
    EXPECT_TRUE(at(93.5));
    // Meant for a track that no longer plays: nothing moves. Then one for the track that does,
    // handled after the first: one move in all.
    QSignalSpy moves(&player, &DemoPlayer::seeked);
    EXPECT_EQ(seek({u"10"_s, u"/app/vellum/test/track/2"_s}), 0);
    EXPECT_EQ(seek({u"20"_s}), 0);
    EXPECT_TRUE(at(20));
    EXPECT_EQ(moves.size(), 1);

    for (const QStringList& refused : {QStringList{u"-5"_s}, QStringList{u"1e2"_s}, QStringList{}})
        EXPECT_EQ(seek(refused), 2) << refused.join(u' ').toStdString();
    EXPECT_TRUE(at(20));
}

TEST_F(SendCommandTest, WithoutAStreamSendPicksAPlayingPlayerElseAPausedOne)
{
    EXPECT_EQ(send(u"4"_s), 0);  // no player at all

    DemoPlayer& paused = addPlayer(u"paused"_s, u"one"_s);
    DemoPlayer& playing = addPlayer(u"playing"_s, u"two"_s);
    paused.play();
    paused.pause();
    playing.play();
    EXPECT_EQ(send(u"4"_s), 0);
    EXPECT_TRUE(waitUntil([&] { return playing.currentIndex() == 1; }));
    EXPECT_EQ(paused.currentIndex(), 0);

    playing.stop();
    EXPECT_EQ(send(u"2"_s), 0);
    EXPECT_TRUE(waitUntil([&] { return paused.isPlaying(); }));
    EXPECT_FALSE(playing.isPlaying());
}

}  // namespace
