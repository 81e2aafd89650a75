#pragma once

#include "Payload.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <span>

namespace simdjson::dom {
class parser;
}

// Cuts the adapter's standard output into lines and hands over the payload of every
// line that is a {"type":"data","payload":{...}} envelope. Lines end at a line feed only;
// empty, malformed and foreign lines are skipped silently. Lines are parsed in place in
// the decoder's own buffer, which always keeps the padding the JSON parser reads past
// the end. A line longer than the cap is dropped whole and reading resumes after its
// line feed, so a misbehaving adapter cannot make the buffer grow without bound.
class StreamDecoder {
public:
    using PayloadHandler = std::function<void(const Payload&)>;

    static constexpr std::size_t defaultLineCap = std::size_t(64) << 20;

    explicit StreamDecoder(std::size_t lineCap = defaultLineCap);
    ~StreamDecoder();
    StreamDecoder(const StreamDecoder&) = delete;
    StreamDecoder& operator=(const StreamDecoder&) = delete;

    // Room for `size` more bytes at the end of the buffer; fill it, then call commit().
    std::span<char> reserve(std::size_t size);
    // Takes in `size` bytes written into the span from reserve() and delivers every
    // payload completed by them, in order, before returning.
    void commit(std::size_t size, const PayloadHandler& onPayload);
    // Copies `bytes` in and commits them.
    void feed(std::span<const char> bytes, const PayloadHandler& onPayload);

    // Forgets any unfinished line (a new stream starts).
    void reset();

    std::size_t pendingBytes() const { return m_end - m_begin; }
    std::size_t capacity() const { return m_capacity; }

private:
    void deliver(const char* line, std::size_t length, const PayloadHandler& onPayload);
    void releaseIfLarge();

    std::size_t m_lineCap;
    struct Free {
        void operator()(char* p) const;
    };
    // malloc'd so that growing a large buffer can remap pages instead of copying them.
    std::unique_ptr<char, Free> m_storage;
    std::size_t m_capacity = 0;  // bytes allocated, padding included
    std::size_t m_begin = 0;     // first byte of the unfinished line
    std::size_t m_end = 0;       // one past the last byte received
    bool m_discarding = false;   // inside a line that went over the cap
    std::unique_ptr<simdjson::dom::parser> m_parser;
};
