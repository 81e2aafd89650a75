/*
 * Decodes covers one at a time on a thread of its own, with room for one more request to wait.
 * request() starts or parks a cover; decoded(), back on this object's thread, settles the claim,
 * starts the waiting cover and delivers the finished one. The claim, the track and text last asked
 * for, turns repeats away.
 */
#include "EmbeddedArtworkDecoder.h"

#include "EmbeddedArtworkWorker.h"

EmbeddedArtworkDecoder::EmbeddedArtworkDecoder()
    : m_worker(new EmbeddedArtworkWorker)
{
    m_thread.setObjectName(QStringLiteral("cover decoder"));
    m_worker->moveToThread(&m_thread);
    // Emitted on the decoding thread as it starts, before anything is decoded there.
    connect(&m_thread, &QThread::started, m_worker, &EmbeddedArtworkWorker::yieldToTheRestOfTheProcess);
    connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    connect(m_worker, &EmbeddedArtworkWorker::decoded, this, &EmbeddedArtworkDecoder::decoded);
    m_thread.start();
}

EmbeddedArtworkDecoder::~EmbeddedArtworkDecoder()
{
    m_thread.quit();
    m_thread.wait();
}

bool EmbeddedArtworkDecoder::request(const QString& trackKey, const QByteArray& base64, Delivery deliver)
{
    // Once a track's cover has decoded, even a different text for it is refused; until then, only
    // the same text is.
    if (m_claim && m_claim->trackKey == trackKey && (m_claim->decoded || m_claim->base64 == base64))
        return false;
    const quint64 number = ++m_lastRequest;
    m_claim = Claim{trackKey, number, base64, false};
    Request request{number, base64, std::move(deliver)};
    // A newer request replaces the waiting one, whose delivery is then never called: with A
    // decoding, asking for B and then C decodes A and C.
    if (m_decoding)
        m_waiting = std::move(request);
    else
        start(std::move(request));
    return true;
}

void EmbeddedArtworkDecoder::forget()
{
    // A decode under way still delivers; only the memory of the track goes, so it can be asked for
    // again.
    m_claim.reset();
}

void EmbeddedArtworkDecoder::setDisplayEdge(int pixels)
{
    QMetaObject::invokeMethod(
        m_worker, [worker = m_worker, pixels] { worker->setDisplayEdge(pixels); }, Qt::QueuedConnection);
}

void EmbeddedArtworkDecoder::start(Request request)
{
    QMetaObject::invokeMethod(
        m_worker,
        [worker = m_worker, number = request.number, base64 = std::move(request.base64)] {
            worker->decode(number, base64);
        },
        Qt::QueuedConnection);
    // The text has moved into the posted call; the number and the delivery are what is kept.
    m_decoding = std::move(request);
}

void EmbeddedArtworkDecoder::decoded(quint64 request, const std::optional<QImage>& artwork)
{
    if (!m_decoding || m_decoding->number != request)
        return;
    const Delivery deliver = std::move(m_decoding->deliver);
    m_decoding.reset();
    // The claim may already belong to a newer request, which this result must not settle.
    if (m_claim && m_claim->request == request) {
        if (artwork) {
            m_claim->decoded = true;
            m_claim->base64.clear();
        } else {
            m_claim.reset();  // a later payload may carry a text that decodes
        }
    }
    // The next cover starts decoding before this one is handed on.
    if (m_waiting)
        start(*std::exchange(m_waiting, std::nullopt));
    if (artwork)
        deliver(*artwork);
}
