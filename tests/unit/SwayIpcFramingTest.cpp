// sway's IPC framing: messages written, and a stream read back in pieces of any size, with
// payloads capped and nothing kept between messages.

#include "SwayIpcBytes.h"
#include "SwayIpcFraming.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using SwayIpcFraming::largestPayload;
using SwayIpcFraming::Message;
using SwayIpcFraming::Reader;

// `stream` read in pieces of `piece` bytes; the messages, and the first fault.
Reader::Result readInPieces(const QByteArray& stream, qsizetype piece)
{
    Reader reader;
    Reader::Result all;
    for (qsizetype at = 0; at < stream.size() && all.fault == Reader::Fault::none; at += piece) {
        Reader::Result read = reader.read(QByteArrayView(stream).sliced(at, std::min(piece, stream.size() - at)));
        all.messages += read.messages;
        all.fault = read.fault;
    }
    return all;
}

TEST(SwayIpcFramingTest, MessagesAreWrittenAndReadBackInPiecesOfAnySize)
{
    EXPECT_EQ(SwayIpcFraming::message(1), swayIpcHeader(0, 1));
    EXPECT_EQ(SwayIpcFraming::message(0, "exit"), swayIpcHeader(4, 0) + "exit");

    const QByteArray largest(largestPayload, 'x');
    const struct {
        const char* what;
        QByteArray stream;
        QList<Message> messages;
        Reader::Fault fault;
    } cases[] = {
        {"two messages", swayIpcHeader(2, 1) + "[]" + swayIpcHeader(0, 0x80000000u), {{1, "[]"}, {0x80000000u, ""}},
            Reader::Fault::none},
        {"an unfinished one is not yet read", swayIpcHeader(2, 1) + "[]" + swayIpcHeader(5, 1) + "[{", {{1, "[]"}},
            Reader::Fault::none},
        {"the largest payload sway has", swayIpcHeader(largestPayload, 1) + largest, {{1, largest}},
            Reader::Fault::none},
        {"one byte more: refused from its header", swayIpcHeader(2, 1) + "[]" + swayIpcHeader(largestPayload + 1, 1),
            {{1, "[]"}}, Reader::Fault::tooLarge},
        {"the largest length there is", swayIpcHeader(0xFFFFFFFFu, 1), {}, Reader::Fault::tooLarge},
        {"not sway: refused from its first byte", "HTTP/1.1 200 OK\r\n", {}, Reader::Fault::notSway},
        {"a message's length that is wrong", swayIpcHeader(1, 1) + "[]" + swayIpcHeader(0, 1), {{1, "["}},
            Reader::Fault::notSway},
    };
    for (const auto& c : cases) {
        for (const qsizetype piece : {qsizetype(1), qsizetype(5), qsizetype(14), qsizetype(65536), c.stream.size()}) {
            SCOPED_TRACE(testing::Message() << c.what << ", in pieces of " << piece);
            if (piece == 1 && c.stream.size() > 1000)
                continue;  // the same as 5, slower
            const Reader::Result read = readInPieces(c.stream, piece);
            EXPECT_EQ(read.messages, c.messages);
            EXPECT_EQ(read.fault, c.fault);
        }
    }

    Reader reader;
    ASSERT_EQ(reader.read("GET").fault, Reader::Fault::notSway);
    EXPECT_EQ(reader.read(swayIpcHeader(0, 1)).fault, Reader::Fault::notSway) << "a stream out of step stays so";
    EXPECT_EQ(reader.pendingCapacity(), 0);
}

TEST(SwayIpcFramingTest, ALargeMessageLeavesNoMemoryBehind)
{
    const QByteArray payload(3 * 1024 * 1024, 'x');
    const QByteArray next = swayIpcHeader(40, 1) + "[{";  // the start of one more
    const QByteArray stream = swayIpcHeader(quint32(payload.size()), 1) + payload + next;
    Reader reader;
    qsizetype read = 0;
    for (qsizetype at = 0; at < stream.size(); at += 65536) {
        const QByteArrayView piece = QByteArrayView(stream).sliced(at, std::min<qsizetype>(65536, stream.size() - at));
        const Reader::Result result = reader.read(piece);
        ASSERT_EQ(result.fault, Reader::Fault::none);
        read += result.messages.size();
        EXPECT_LE(reader.pendingCapacity(), 14 + payload.size() + 65536) << "at most one message and a piece";
    }
    ASSERT_EQ(read, 1);
    EXPECT_EQ(reader.pendingBytes(), next.size());
    EXPECT_LE(reader.pendingCapacity(), 14 + 40) << "room for the next message only";
    EXPECT_EQ(reader.read(QByteArray(38, ' ')).messages.size(), 1);
    EXPECT_EQ(reader.pendingCapacity(), 0) << "nothing kept between messages";
}

}  // namespace
