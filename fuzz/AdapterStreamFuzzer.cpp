// The adapter's output as Vellum reads it: StreamDecoder cuts the bytes into lines and
// envelopes, and each payload is decoded into a record as the store does.
//
// Input: the first byte picks the line cap (mostly small, so the cap is reached), the
// second seeds how the rest is cut into reads; the rest is the adapter's output. Reads
// arrive through feed() or reserve()/commit() (committing less than reserved, as a
// short read does), and now and then the stream restarts with reset().
//
// Besides crashes, it checks that however the output is cut, the payloads delivered are
// exactly those of its complete lines taken one by one, that the decoder never holds
// more than a line's cap of unfinished bytes, and that no decoded text is longer than
// the texts' cap.

#include "Base64.h"
#include "NowPlaying.h"
#include "OutOfRangeNumbers.h"
#include "QuietQt.h"
#include "StreamDecoder.h"
#include "TextLimits.h"

#include <simdjson.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

std::size_t lineCap(std::uint8_t choice)
{
    if (choice >= 0xF0)
        return StreamDecoder::defaultLineCap;
    return 8 + std::size_t(choice) * 8;  // 8 to 1920 bytes
}

// A small deterministic generator for the read sizes, seeded by the input.
class Cutter {
public:
    explicit Cutter(std::uint8_t seed)
        : m_state(0x9E3779B9u ^ (std::uint32_t(seed) * 0x01000193u))
    {
    }

    std::uint32_t next()
    {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 17;
        m_state ^= m_state << 5;
        return m_state;
    }

    // Mostly short reads, which split lines, JSON tokens and UTF-8 sequences anywhere.
    std::size_t readSize()
    {
        static constexpr std::size_t largest[] = {1, 3, 16, 100, 4096};
        return 1 + next() % largest[next() % std::size(largest)];
    }

private:
    std::uint32_t m_state;
};

void checkTextsCapped(const NowPlaying& record)
{
    for (const std::optional<QString>* text : {&record.bundleIdentifier, &record.title, &record.artist, &record.album,
                                               &record.contentItemIdentifier, &record.artworkURL}) {
        if (*text && (*text)->size() > TextLimits::maxTextLength) {
            std::fprintf(stderr, "a decoded text of %lld UTF-16 units, over the cap\n", static_cast<long long>((*text)->size()));
            std::abort();
        }
    }
}

// What the store takes from a payload: the record, and the cover's text when it decodes.
std::string decodedForm(const Payload& payload)
{
    const NowPlaying record = NowPlaying::from(payload);
    checkTextsCapped(record);
    (void)record.trackKey();
    (void)record.livePosition(1.7e9);
    if (const std::optional<std::string_view> artwork = artworkData(payload))
        (void)decodeStrictBase64(*artwork);
    return simdjson::minify(payload);
}

// The payloads of the complete lines of one stream (up to a reset), taken one by one:
// lines end at "\n", empty lines and lines over the cap are dropped, and a line must be a
// {"type":"data","payload":{...}} envelope (the last "type" and "payload" count).
void expectedPayloads(std::string_view stream, std::size_t cap, std::vector<std::string>& out)
{
    simdjson::dom::parser parser;
    for (std::size_t feed; (feed = stream.find('\n')) != std::string_view::npos; stream.remove_prefix(feed + 1)) {
        const std::string_view line = stream.substr(0, feed);
        if (line.empty() || line.size() > cap)
            continue;
        simdjson::padded_string text(line);
        simdjson::dom::element root;
        simdjson::error_code error = parser.parse(text).get(root);
        if (error == simdjson::NUMBER_ERROR) {
            if (const std::optional<std::string> rewritten = rewriteOutOfRangeNumbers(line)) {
                text = simdjson::padded_string(*rewritten);
                error = parser.parse(text).get(root);
            }
        }
        simdjson::dom::object envelope;
        if (error != simdjson::SUCCESS || root.get_object().get(envelope) != simdjson::SUCCESS)
            continue;
        std::optional<simdjson::dom::element> type, payload;
        for (const auto field : envelope) {
            if (field.key == "type")
                type = field.value;
            else if (field.key == "payload")
                payload = field.value;
        }
        std::string_view typeText;
        simdjson::dom::object payloadObject;
        if (type && type->get_string().get(typeText) == simdjson::SUCCESS && typeText == "data" && payload
            && payload->get_object().get(payloadObject) == simdjson::SUCCESS)
            out.push_back(simdjson::minify(payloadObject));
    }
}

[[noreturn]] void fail(const char* what, const std::vector<std::string>& delivered,
                       const std::vector<std::string>& expected)
{
    std::fprintf(stderr, "%s\ndelivered %zu payloads:\n", what, delivered.size());
    for (const std::string& p : delivered)
        std::fprintf(stderr, "  %s\n", p.c_str());
    std::fprintf(stderr, "expected %zu payloads:\n", expected.size());
    for (const std::string& p : expected)
        std::fprintf(stderr, "  %s\n", p.c_str());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    silenceQtMessages();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    const std::size_t cap = lineCap(data[0]);
    Cutter cutter(data[1]);
    const std::string_view output(reinterpret_cast<const char*>(data) + 2, size - 2);

    StreamDecoder decoder(cap);
    std::vector<std::string> delivered, expected;
    const auto onPayload = [&](const Payload& payload) { delivered.push_back(decodedForm(payload)); };

    std::size_t streamStart = 0;  // where the stream began since the last reset
    std::size_t at = 0;
    while (at < output.size()) {
        const std::uint32_t how = cutter.next();
        const std::size_t length = std::min(cutter.readSize(), output.size() - at);
        const std::string_view read = output.substr(at, length);
        if (how % 16 == 0) {
            expectedPayloads(output.substr(streamStart, at - streamStart), cap, expected);
            decoder.reset();
            streamStart = at;
        }
        if (how % 2 == 0) {
            decoder.feed(read, onPayload);
        } else {
            const std::span<char> room = decoder.reserve(length + (how >> 8) % 64);
            std::memcpy(room.data(), read.data(), read.size());
            decoder.commit(read.size(), onPayload);
        }
        at += length;
        if (decoder.pendingBytes() > cap)
            fail("more than a line's cap of unfinished bytes held", delivered, expected);
    }
    (void)decoder.reserve(0);
    decoder.commit(0, onPayload);  // an empty read, as at the end of a stream, changes nothing
    expectedPayloads(output.substr(streamStart), cap, expected);

    if (delivered != expected)
        fail("the payloads delivered differ from those of the complete lines", delivered, expected);
    return 0;
}
