// sway's IPC stream as Vellum reads it (SwayIpcFraming::Reader), from a socket that may
// be sway or anything else.
//
// Input: the first byte seeds how the rest is cut into reads; the rest is the stream.
//
// Besides crashes, it checks that however the stream is cut, the messages read framed
// again are exactly the start of the stream; that what follows them is an unfinished
// message when nothing is wrong, or exactly the fault reported; that a reader at fault
// stays so; and that the reader never holds more than one message and one read.

#include "SwayIpcFraming.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

using SwayIpcFraming::largestPayload;
using SwayIpcFraming::Reader;

constexpr QByteArrayView magic("i3-ipc");
constexpr qsizetype headerLength = 14;

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

// A small deterministic generator for the read sizes, seeded by the input.
class Cutter {
public:
    explicit Cutter(std::uint8_t seed)
        : m_state(0x9E3779B9u ^ (std::uint32_t(seed) * 0x01000193u))
    {
    }

    // Mostly short reads, which split headers and payloads anywhere.
    qsizetype readSize()
    {
        static constexpr qsizetype largest[] = {1, 3, 14, 100, 4096};
        m_state ^= m_state << 13;
        m_state ^= m_state >> 17;
        m_state ^= m_state << 5;
        return 1 + qsizetype(m_state % largest[(m_state >> 8) % std::size(largest)]);
    }

private:
    std::uint32_t m_state;
};

// What a stream that starts at a message boundary is, read plainly: the fault it shows, if
// any, or none when it is the start of a message still to come.
Reader::Fault faultAtStartOf(QByteArrayView rest)
{
    const qsizetype magicSeen = std::min(rest.size(), magic.size());
    if (std::memcmp(rest.data(), magic.data(), size_t(magicSeen)) != 0)
        return Reader::Fault::notSway;
    if (rest.size() < headerLength)
        return Reader::Fault::none;
    quint32 length = 0;
    std::memcpy(&length, rest.data() + magic.size(), sizeof length);
    if (length > largestPayload)
        return Reader::Fault::tooLarge;
    if (rest.size() - headerLength >= qsizetype(length))
        fail("a complete message was not read");
    return Reader::Fault::none;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    Cutter cutter(data[0]);
    const QByteArrayView stream(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));

    Reader reader;
    QByteArray framedAgain;
    Reader::Fault fault = Reader::Fault::none;
    qsizetype largestRead = 0;
    for (qsizetype at = 0; at < stream.size();) {
        const qsizetype piece = std::min(cutter.readSize(), stream.size() - at);
        largestRead = std::max(largestRead, piece);
        const Reader::Result read = reader.read(stream.sliced(at, piece));
        at += piece;
        if (fault != Reader::Fault::none && (!read.messages.isEmpty() || read.fault != fault))
            fail("a reader at fault read on");
        for (const SwayIpcFraming::Message& message : read.messages) {
            if (message.payload.size() > qsizetype(largestPayload))
                fail("a payload over the cap");
            framedAgain += SwayIpcFraming::message(message.type, message.payload);
        }
        fault = read.fault;
        if (reader.pendingCapacity() > headerLength + qsizetype(largestPayload) + largestRead)
            fail("more held than one message and one read");
        if (reader.pendingBytes() == 0 && reader.pendingCapacity() != 0)
            fail("memory kept between messages");
    }

    if (!stream.startsWith(framedAgain))
        fail("the messages are not the stream's");
    const QByteArrayView rest = stream.sliced(framedAgain.size());
    if (faultAtStartOf(rest) != fault)
        fail("the fault is not the stream's");
    if (fault == Reader::Fault::none && reader.pendingBytes() != rest.size())
        fail("an unfinished message not kept whole");
    return 0;
}
