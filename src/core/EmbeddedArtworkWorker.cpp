#include "EmbeddedArtworkWorker.h"

#include "ArtworkDecoding.h"
#include "Base64.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// Nice values are per thread on Linux; 10 gives the thread about a tenth of the weight
// of the others when they compete, and the whole processor when they do not. (Qt's
// thread priorities do not do it: under the normal policy LowestPriority changes nothing,
// and IdlePriority's SCHED_IDLE leaves a cover behind any busy thread for as long as it is.)
constexpr int decoderNiceness = 10;

}  // namespace

void EmbeddedArtworkWorker::yieldToTheRestOfTheProcess()
{
    setpriority(PRIO_PROCESS, id_t(syscall(SYS_gettid)), decoderNiceness);
}

void EmbeddedArtworkWorker::decode(quint64 request, const QByteArray& base64)
{
    std::optional<QImage> artwork;
    if (const std::optional<QByteArray> bytes = decodeStrictBase64({base64.constData(), std::size_t(base64.size())}))
        artwork = decodeArtwork(*bytes, m_displayEdge > 0 ? std::optional(m_displayEdge) : std::nullopt);
    emit decoded(request, artwork);
}
