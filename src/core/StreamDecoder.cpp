#include "StreamDecoder.h"

#include "OutOfRangeNumbers.h"

#include <simdjson.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

constexpr std::size_t padding = simdjson::SIMDJSON_PADDING;
// Storage above this is handed back once no line is pending: a line that carries a cover
// comes once a track, and its buffers (the line's and the parser's, some hundreds of
// kilobytes) would otherwise stay with the process for good. Lines without a cover, a
// kilobyte or two, keep theirs.
constexpr std::size_t keptCapacity = std::size_t(64) << 10;

// The payload of an accepted envelope, or nothing.
std::optional<Payload> payloadOf(const simdjson::dom::element& root)
{
    simdjson::dom::object envelope;
    if (root.get_object().get(envelope) != simdjson::SUCCESS)
        return std::nullopt;
    std::optional<simdjson::dom::element> type, payload;
    for (const auto field : envelope) {
        if (field.key == "type")
            type = field.value;
        else if (field.key == "payload")
            payload = field.value;
    }
    std::string_view typeText;
    simdjson::dom::object payloadObject;
    if (!type || type->get_string().get(typeText) != simdjson::SUCCESS || typeText != "data")
        return std::nullopt;
    if (!payload || payload->get_object().get(payloadObject) != simdjson::SUCCESS)
        return std::nullopt;
    return payloadObject;
}

}  // namespace

StreamDecoder::StreamDecoder(std::size_t lineCap)
    : m_lineCap(lineCap)
    , m_parser(std::make_unique<simdjson::dom::parser>(lineCap + padding))
{
}

StreamDecoder::~StreamDecoder() = default;

void StreamDecoder::Free::operator()(char* p) const
{
    std::free(p);
}

std::span<char> StreamDecoder::reserve(std::size_t size)
{
    if (m_begin > 0 && m_end + size + padding > m_capacity) {
        std::memmove(m_storage.get(), m_storage.get() + m_begin, m_end - m_begin);
        m_end -= m_begin;
        m_begin = 0;
    }
    const std::size_t needed = m_end + size + padding;
    if (needed > m_capacity) {
        const std::size_t doubled =
            std::min(std::max<std::size_t>(m_capacity * 2, 64 * 1024), m_lineCap + size + padding);
        const std::size_t capacity = std::max(needed, doubled);
        char* grown = static_cast<char*>(std::realloc(m_storage.get(), capacity));
        if (grown == nullptr)
            throw std::bad_alloc();
        m_storage.release();
        m_storage.reset(grown);
        m_capacity = capacity;
    }
    return {m_storage.get() + m_end, size};
}

void StreamDecoder::feed(std::span<const char> bytes, const PayloadHandler& onPayload)
{
    const std::span<char> room = reserve(bytes.size());
    if (!bytes.empty())
        std::memcpy(room.data(), bytes.data(), bytes.size());
    commit(bytes.size(), onPayload);
}

void StreamDecoder::commit(std::size_t size, const PayloadHandler& onPayload)
{
    std::size_t scanFrom = m_end;  // bytes before this hold no line feed
    m_end += size;
    char* const base = m_storage.get();

    if (m_discarding) {
        const auto* feed = static_cast<const char*>(std::memchr(base + scanFrom, '\n', m_end - scanFrom));
        if (feed == nullptr) {
            m_begin = m_end = 0;
            return;
        }
        m_discarding = false;
        m_begin = scanFrom = static_cast<std::size_t>(feed - base) + 1;
    }

    while (const auto* feed = static_cast<const char*>(std::memchr(base + scanFrom, '\n', m_end - scanFrom))) {
        const std::size_t lineStart = m_begin;
        const std::size_t lineLength = static_cast<std::size_t>(feed - base) - lineStart;
        m_begin = scanFrom = lineStart + lineLength + 1;
        if (lineLength > 0 && lineLength <= m_lineCap)
            deliver(base + lineStart, lineLength, onPayload);
    }

    if (m_end - m_begin > m_lineCap) {
        m_discarding = true;
        m_begin = m_end = 0;
    }
    if (m_begin == m_end) {
        m_begin = m_end = 0;
        releaseIfLarge();
    }
}

void StreamDecoder::deliver(const char* line, std::size_t length, const PayloadHandler& onPayload)
{
    // The buffer holds at least `padding` bytes past any line, as the parser requires.
    simdjson::dom::element root;
    simdjson::error_code error = m_parser->parse(line, length, false).get(root);
    simdjson::padded_string rewritten;
    if (error == simdjson::NUMBER_ERROR) {
        const std::optional<std::string> fixed = rewriteOutOfRangeNumbers({line, length});
        if (!fixed)
            return;
        rewritten = simdjson::padded_string(*fixed);
        // A rewritten number can be longer than the original (1e999 takes 23 characters):
        // a line within the cap must still fit the parser, which is sized for the cap.
        // Replaced, not resized: simdjson 3.0's set_max_capacity() cannot raise the limit.
        if (rewritten.size() > m_parser->max_capacity())
            m_parser = std::make_unique<simdjson::dom::parser>(rewritten.size());
        error = m_parser->parse(rewritten).get(root);
    }
    if (error != simdjson::SUCCESS)
        return;
    if (const std::optional<Payload> payload = payloadOf(root))
        onPayload(*payload);
}

void StreamDecoder::reset()
{
    m_begin = m_end = 0;
    m_discarding = false;
    releaseIfLarge();
}

void StreamDecoder::releaseIfLarge()
{
    if (m_capacity > keptCapacity) {
        m_storage.reset();
        m_capacity = 0;
    }
    if (m_parser->capacity() > keptCapacity)
        m_parser = std::make_unique<simdjson::dom::parser>(m_lineCap + padding);
}
