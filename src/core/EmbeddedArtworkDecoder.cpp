#include "EmbeddedArtworkDecoder.h"

#include "ArtworkDecoding.h"
#include "Base64.h"

#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// Nice values are per thread on Linux; 10 gives the thread about a tenth of the weight
// of the others when they compete, and the whole processor when they do not.
constexpr int decoderNiceness = 10;

void yieldToTheRestOfTheProcess()
{
    pthread_setname_np(pthread_self(), "cover decoder");
    setpriority(PRIO_PROCESS, id_t(syscall(SYS_gettid)), decoderNiceness);
}

std::size_t hashOf(std::string_view text)
{
    return std::hash<std::string_view>{}(text);
}

}  // namespace

EmbeddedArtworkDecoder::EmbeddedArtworkDecoder()
    : m_thread([this] { run(); })
{
}

EmbeddedArtworkDecoder::~EmbeddedArtworkDecoder()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_one();
    m_thread.join();
}

bool EmbeddedArtworkDecoder::request(const QString& trackKey, std::string_view base64, Delivery deliver)
{
    std::unique_lock lock(m_mutex);
    std::optional<std::size_t> textHash;
    if (m_claim && m_claim->trackKey == trackKey) {
        if (m_claim->decoded)
            return false;
        // Hashed only while the track's first text is on its way, which is seldom.
        textHash = hashOf(base64);
        if (*textHash == m_claim->textHash)
            return false;
    }
    lock.unlock();
    // The copy and the hash of a large text are made outside the lock.
    if (!textHash)
        textHash = hashOf(base64);
    Request request{trackKey, *textHash, std::string(base64), std::move(deliver)};
    lock.lock();
    m_claim = Claim{trackKey, *textHash, false};
    m_waiting = std::move(request);
    lock.unlock();
    m_wake.notify_one();
    return true;
}

void EmbeddedArtworkDecoder::forget()
{
    std::lock_guard lock(m_mutex);
    m_claim.reset();
}

bool EmbeddedArtworkDecoder::waitUntilIdle(std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(m_mutex);
    return m_settled.wait_for(lock, timeout, [this] { return !m_waiting && !m_decoding; });
}

void EmbeddedArtworkDecoder::run()
{
    yieldToTheRestOfTheProcess();
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stopping || m_waiting; });
        if (m_stopping)
            return;
        Request request = std::move(*m_waiting);
        m_waiting.reset();
        m_decoding = true;
        lock.unlock();

        std::optional<QImage> artwork;
        if (const std::optional<QByteArray> bytes = decodeStrictBase64(request.base64)) {
            const int edge = m_displayEdge.load(std::memory_order_relaxed);
            artwork = decodeArtwork(*bytes, edge > 0 ? std::optional(edge) : std::nullopt);
        }
        if (artwork)
            request.deliver(std::move(*artwork));

        lock.lock();
        m_decoding = false;
        if (m_claim && m_claim->trackKey == request.trackKey && m_claim->textHash == request.textHash) {
            if (artwork)
                m_claim->decoded = true;
            else
                m_claim.reset();  // a later payload may carry a text that decodes
        }
        m_settled.notify_all();
    }
}
