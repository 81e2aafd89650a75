// The decoder of covers carried by payloads: a thread of its own at a lower weight, each
// track once, the latest request winning, texts that fail tried again.

#include "ArtworkFixture.h"
#include "EmbeddedArtworkDecoder.h"
#include "Wait.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <latch>

namespace {

using namespace Qt::StringLiterals;

struct Delivered {
    int width;
    pid_t thread;
    int niceness;
};

// A delivery that notes the cover's width and the thread it came on.
EmbeddedArtworkDecoder::Delivery noteIn(Collector<Delivered>& deliveries)
{
    return [&deliveries](QImage artwork) {
        const auto thread = pid_t(syscall(SYS_gettid));
        deliveries.add({artwork.width(), thread, getpriority(PRIO_PROCESS, id_t(thread))});
    };
}

TEST(EmbeddedArtworkDecoderTest, DecodesEachTrackOnceOnAThreadThatYields)
{
    Collector<Delivered> deliveries;  // outlives the decoder, whose thread hands it covers
    EmbeddedArtworkDecoder decoder;
    const std::string twoByTwo = pngBase64(2, 2);
    ASSERT_TRUE(decoder.request(u"A"_s, twoByTwo, noteIn(deliveries)));
    EXPECT_FALSE(decoder.request(u"A"_s, twoByTwo, noteIn(deliveries))) << "the same text is already on its way";
    ASSERT_TRUE(deliveries.waitForCount(1));
    ASSERT_TRUE(decoder.waitUntilIdle(std::chrono::seconds(10)));

    const Delivered first = deliveries.values().front();
    EXPECT_EQ(first.width, 2);
    EXPECT_NE(first.thread, pid_t(syscall(SYS_gettid)));
    EXPECT_EQ(first.niceness, getpriority(PRIO_PROCESS, 0) + 10) << "it yields to the rest of the process";

    EXPECT_FALSE(decoder.request(u"A"_s, pngBase64(3, 3), noteIn(deliveries))) << "a decoded track keeps its cover";
    EXPECT_TRUE(decoder.request(u"B"_s, pngBase64(3, 3), noteIn(deliveries)));
    ASSERT_TRUE(deliveries.waitForCount(2));
    decoder.forget();
    EXPECT_TRUE(decoder.request(u"B"_s, pngBase64(4, 4), noteIn(deliveries))) << "a track that comes back is decoded again";
    ASSERT_TRUE(deliveries.waitForCount(3));
    EXPECT_EQ(deliveries.values().back().width, 4);
}

TEST(EmbeddedArtworkDecoderTest, OnlyTheLatestWaitingRequestIsDecoded)
{
    Collector<Delivered> deliveries;  // outlives the decoder, whose thread hands it covers
    EmbeddedArtworkDecoder decoder;
    std::latch firstDelivered(1), released(1);
    decoder.request(u"1"_s, pngBase64(1, 1), [&](QImage artwork) {
        firstDelivered.count_down();
        released.wait();  // holds the decoder while more requests come
        deliveries.add({artwork.width(), 0, 0});
    });
    firstDelivered.wait();
    for (int width = 2; width <= 5; ++width)
        decoder.request(QString::number(width), pngBase64(width, width), noteIn(deliveries));
    released.count_down();

    ASSERT_TRUE(decoder.waitUntilIdle(std::chrono::seconds(10)));
    std::vector<int> widths;
    for (const Delivered& delivered : deliveries.values())
        widths.push_back(delivered.width);
    EXPECT_EQ(widths, (std::vector<int>{1, 5}));
}

TEST(EmbeddedArtworkDecoderTest, ForgettingTheTrackKeepsTheCoverAlreadyAskedFor)
{
    // A record from another player between a track and its decoded cover: the track still
    // shows, so its cover must still come.
    Collector<Delivered> deliveries;
    EmbeddedArtworkDecoder decoder;
    std::latch firstDelivered(1), released(1);
    decoder.request(u"1"_s, pngBase64(1, 1), [&](QImage artwork) {
        firstDelivered.count_down();
        released.wait();
        deliveries.add({artwork.width(), 0, 0});
    });
    firstDelivered.wait();
    decoder.request(u"2"_s, pngBase64(2, 2), noteIn(deliveries));
    decoder.forget();
    released.count_down();

    ASSERT_TRUE(deliveries.waitForCount(2));
    EXPECT_EQ(deliveries.values().back().width, 2);
    EXPECT_TRUE(decoder.request(u"2"_s, pngBase64(2, 2), noteIn(deliveries))) << "but the track is decoded again if it comes back";
}

TEST(EmbeddedArtworkDecoderTest, ATextThatFailsIsTriedAgain)
{
    Collector<Delivered> deliveries;  // outlives the decoder, whose thread hands it covers
    EmbeddedArtworkDecoder decoder;
    for (const std::string bad : {"not base64!", "aGVsbG8gd29ybGQ="}) {
        ASSERT_TRUE(decoder.request(u"A"_s, bad, noteIn(deliveries)));
        ASSERT_TRUE(decoder.waitUntilIdle(std::chrono::seconds(10)));
        EXPECT_TRUE(decoder.request(u"A"_s, bad, noteIn(deliveries))) << bad << ": may be tried again";
        ASSERT_TRUE(decoder.waitUntilIdle(std::chrono::seconds(10)));
    }
    // A good text right behind a bad one for the same track, whether or not the bad one
    // has failed by then.
    decoder.request(u"A"_s, "not base64!", noteIn(deliveries));
    EXPECT_TRUE(decoder.request(u"A"_s, pngBase64(2, 2), noteIn(deliveries)));
    ASSERT_TRUE(deliveries.waitForCount(1));
    ASSERT_TRUE(decoder.waitUntilIdle(std::chrono::seconds(10)));
    EXPECT_EQ(deliveries.values().size(), 1u);
    EXPECT_EQ(deliveries.values().front().width, 2);
}

TEST(EmbeddedArtworkDecoderTest, ALargeCoverIsDecodedAtTheDisplayEdge)
{
    Collector<Delivered> deliveries;
    EmbeddedArtworkDecoder decoder;
    decoder.setDisplayEdge(30);
    ASSERT_TRUE(decoder.request(u"A"_s, pngBase64(120, 90), noteIn(deliveries)));
    ASSERT_TRUE(deliveries.waitForCount(1));
    EXPECT_EQ(deliveries.values().front().width, 40) << "the shorter side is the display edge, the aspect kept";
    ASSERT_TRUE(decoder.request(u"B"_s, pngBase64(20, 20), noteIn(deliveries)));
    ASSERT_TRUE(deliveries.waitForCount(2));
    EXPECT_EQ(deliveries.values().back().width, 20) << "a smaller cover keeps its size";
}

}  // namespace
