// The decoder of covers carried by payloads: a thread of its own at a lower weight, each
// track once, the latest request winning, texts that fail tried again.

#include "ArtworkFixture.h"
#include "EmbeddedArtworkDecoder.h"
#include "Wait.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

using namespace Qt::StringLiterals;

struct Delivered {
    int width;
    pid_t thread;
};

using Deliveries = std::vector<Delivered>;

QByteArray pngText(int width, int height)
{
    return QByteArray::fromStdString(pngBase64(width, height));
}

// A delivery that notes the cover's width and the thread it came on.
EmbeddedArtworkDecoder::Delivery noteIn(Deliveries& deliveries)
{
    return [&deliveries](QImage artwork) { deliveries.push_back({artwork.width(), pid_t(syscall(SYS_gettid))}); };
}

bool waitForCount(const Deliveries& deliveries, std::size_t count)
{
    return waitUntil([&] { return deliveries.size() >= count; });
}

bool waitUntilIdle(const EmbeddedArtworkDecoder& decoder)
{
    return waitUntil([&] { return decoder.isIdle(); });
}

// The id of this process's thread named `name`, if there is one.
std::optional<pid_t> threadNamed(const QString& name)
{
    for (const QString& task : QDir(u"/proc/self/task"_s).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(u"/proc/self/task/"_s + task + u"/comm"_s);
        if (comm.open(QIODevice::ReadOnly) && QString::fromUtf8(comm.readAll()).trimmed() == name)
            return pid_t(task.toInt());
    }
    return std::nullopt;
}

TEST(EmbeddedArtworkDecoderTest, DecodesEachTrackOnceOnAThreadThatYields)
{
    Deliveries deliveries;
    EmbeddedArtworkDecoder decoder;
    const QByteArray twoByTwo = pngText(2, 2);
    ASSERT_TRUE(decoder.request(u"A"_s, twoByTwo, noteIn(deliveries)));
    EXPECT_FALSE(decoder.request(u"A"_s, twoByTwo, noteIn(deliveries))) << "the same text is already on its way";
    ASSERT_TRUE(waitForCount(deliveries, 1));
    ASSERT_TRUE(waitUntilIdle(decoder));

    const Delivered first = deliveries.front();
    EXPECT_EQ(first.width, 2);
    EXPECT_EQ(first.thread, pid_t(syscall(SYS_gettid))) << "delivered on the thread that asked";
    const std::optional<pid_t> decoding = threadNamed(u"cover decoder"_s);
    ASSERT_TRUE(decoding) << "decoded on a thread of its own";
    EXPECT_NE(*decoding, pid_t(syscall(SYS_gettid)));
    EXPECT_EQ(getpriority(PRIO_PROCESS, id_t(*decoding)), getpriority(PRIO_PROCESS, 0) + 10)
        << "it yields to the rest of the process";

    EXPECT_FALSE(decoder.request(u"A"_s, pngText(3, 3), noteIn(deliveries))) << "a decoded track keeps its cover";
    EXPECT_TRUE(decoder.request(u"B"_s, pngText(3, 3), noteIn(deliveries)));
    ASSERT_TRUE(waitForCount(deliveries, 2));
    decoder.forget();
    EXPECT_TRUE(decoder.request(u"B"_s, pngText(4, 4), noteIn(deliveries)))
        << "a track that comes back is decoded again";
    ASSERT_TRUE(waitForCount(deliveries, 3));
    EXPECT_EQ(deliveries.back().width, 4);
}

TEST(EmbeddedArtworkDecoderTest, OnlyTheLatestWaitingRequestIsDecoded)
{
    // The first is being decoded until this thread takes its answer: the others wait.
    Deliveries deliveries;
    EmbeddedArtworkDecoder decoder;
    for (int width = 1; width <= 5; ++width)
        decoder.request(QString::number(width), pngText(width, width), noteIn(deliveries));

    ASSERT_TRUE(waitUntilIdle(decoder));
    std::vector<int> widths;
    for (const Delivered& delivered : deliveries)
        widths.push_back(delivered.width);
    EXPECT_EQ(widths, (std::vector<int>{1, 5}));
}

TEST(EmbeddedArtworkDecoderTest, ForgettingTheTrackKeepsTheCoverAlreadyAskedFor)
{
    // A record from another player between a track and its decoded cover: the track still
    // shows, so its cover must still come.
    Deliveries deliveries;
    EmbeddedArtworkDecoder decoder;
    decoder.request(u"1"_s, pngText(1, 1), noteIn(deliveries));
    decoder.request(u"2"_s, pngText(2, 2), noteIn(deliveries));
    decoder.forget();

    ASSERT_TRUE(waitForCount(deliveries, 2));
    EXPECT_EQ(deliveries.back().width, 2);
    EXPECT_TRUE(decoder.request(u"2"_s, pngText(2, 2), noteIn(deliveries)))
        << "but the track is decoded again if it comes back";
}

TEST(EmbeddedArtworkDecoderTest, ATextThatFailsIsTriedAgain)
{
    Deliveries deliveries;
    EmbeddedArtworkDecoder decoder;
    for (const QByteArray& bad : {QByteArray("not base64!"), QByteArray("aGVsbG8gd29ybGQ=")}) {
        ASSERT_TRUE(decoder.request(u"A"_s, bad, noteIn(deliveries)));
        ASSERT_TRUE(waitUntilIdle(decoder));
        EXPECT_TRUE(decoder.request(u"A"_s, bad, noteIn(deliveries))) << bad.toStdString() << ": may be tried again";
        ASSERT_TRUE(waitUntilIdle(decoder));
    }
    // A good text right behind a bad one for the same track, whether or not the bad one
    // has failed by then.
    decoder.request(u"A"_s, "not base64!", noteIn(deliveries));
    EXPECT_TRUE(decoder.request(u"A"_s, pngText(2, 2), noteIn(deliveries)));
    ASSERT_TRUE(waitForCount(deliveries, 1));
    ASSERT_TRUE(waitUntilIdle(decoder));
    EXPECT_EQ(deliveries.size(), 1u);
    EXPECT_EQ(deliveries.front().width, 2);
}

TEST(EmbeddedArtworkDecoderTest, ALargeCoverIsDecodedAtTheDisplayEdge)
{
    Deliveries deliveries;
    EmbeddedArtworkDecoder decoder;
    decoder.setDisplayEdge(30);
    ASSERT_TRUE(decoder.request(u"A"_s, pngText(120, 90), noteIn(deliveries)));
    ASSERT_TRUE(waitForCount(deliveries, 1));
    EXPECT_EQ(deliveries.front().width, 40) << "the shorter side is the display edge, the aspect kept";
    ASSERT_TRUE(decoder.request(u"B"_s, pngText(20, 20), noteIn(deliveries)));
    ASSERT_TRUE(waitForCount(deliveries, 2));
    EXPECT_EQ(deliveries.back().width, 20) << "a smaller cover keeps its size";
}

}  // namespace
