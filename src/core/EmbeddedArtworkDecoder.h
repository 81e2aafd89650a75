#pragma once

#include <QImage>
#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

// Decodes the covers that payloads carry (base64 of an encoded image) on a thread of its
// own, which runs at a lower scheduling weight than the rest of the process: when a track
// changes, the new title, the status label and the panel's repaint get the processor
// first, and the cover follows a few milliseconds later. The intake never waits on it.
//
// A track's cover is decoded once, however many payloads carry it. Only the latest request
// counts: one made while an older one waits replaces it, so at most one cover waits and
// one is decoded, however fast tracks change. A text that does not decode, or another
// text for the track while the first is still being decoded, is tried again.
class EmbeddedArtworkDecoder {
public:
    // Called on the decoder's thread with the cover decoded.
    using Delivery = std::function<void(QImage artwork)>;

    EmbeddedArtworkDecoder();
    // Waits for a decode in progress; a request still waiting is dropped.
    ~EmbeddedArtworkDecoder();

    EmbeddedArtworkDecoder(const EmbeddedArtworkDecoder&) = delete;
    EmbeddedArtworkDecoder& operator=(const EmbeddedArtworkDecoder&) = delete;

    // Asks for `trackKey`'s cover from its base64 text, unless the track's cover was
    // decoded already or this text is being decoded; `deliver` gets it if it decodes.
    // Returns whether the request was taken (the text is then copied). From one thread at
    // a time (the intake's); the decoder's own thread may run meanwhile.
    bool request(const QString& trackKey, std::string_view base64, Delivery deliver);
    // No TIDAL track shows any more: its cover is decoded again if it comes back. A cover
    // already asked for is still delivered; whoever receives it decides whether it fits.
    void forget();
    // Blocks until nothing waits and nothing is being decoded (every delivery made) or
    // `timeout` passes; returns whether it is so.
    bool waitUntilIdle(std::chrono::milliseconds timeout) const;
    // Covers are decoded from then on with their shorter side at most `pixels` (as
    // decodeArtwork's display edge); 0, the default, keeps their size. Any thread.
    void setDisplayEdge(int pixels) { m_displayEdge.store(pixels, std::memory_order_relaxed); }

private:
    struct Request {
        QString trackKey;
        std::size_t textHash;
        std::string base64;
        Delivery deliver;
    };
    // The track whose cover was decoded or has been asked for.
    struct Claim {
        QString trackKey;
        std::size_t textHash;
        bool decoded;
    };

    void run();

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    mutable std::condition_variable m_settled;
    std::optional<Request> m_waiting;
    std::optional<Claim> m_claim;
    bool m_decoding = false;
    std::atomic<int> m_displayEdge = 0;
    // Guarded by the mutex, and atomic too: ThreadSanitizer can lose sight of the main
    // thread's locking once GLib has launched a program from it, and this flag is all the
    // destructor writes before the thread ends.
    std::atomic<bool> m_stopping = false;
    std::thread m_thread;  // last: starts once everything above is ready
};
