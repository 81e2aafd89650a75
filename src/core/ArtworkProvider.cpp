/*
 * Hands lookups to a worker on a second thread and matches its answers to their callbacks by
 * number: highResArtwork() stores the callback and posts the work, and answer() takes it back out
 * when the worker's signal arrives. Callbacks and settings are touched on the provider's own
 * thread alone, so no lock guards them; the worker gets copies, in calls that run in the order
 * posted.
 */
#include "ArtworkProvider.h"

#include "ArtworkLookupWorker.h"
#include "Resources.h"

#include <algorithm>
#include <cmath>

const QString ArtworkProvider::defaultCatalogueUrl = QStringLiteral("https://itunes.apple.com");

QString ArtworkProvider::catalogueUrlFromEnvironment()
{
    const QString configured = qEnvironmentVariable("VELLUM_CATALOGUE_URL");
    return configured.isEmpty() ? defaultCatalogueUrl : configured;
}

ArtworkProvider::ArtworkProvider()
    : ArtworkProvider(Options{})
{
}

ArtworkProvider::ArtworkProvider(Options options)
{
    if (options.networkModule.isEmpty())
        options.networkModule = coverLookupModule();
    m_worker = new ArtworkLookupWorker(std::move(options));
    m_thread.setObjectName(QStringLiteral("artwork"));
    m_worker->moveToThread(&m_thread);
    // The worker, its network half, requests and timer are released on their own thread.
    connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    connect(m_worker, &ArtworkLookupWorker::answered, this, &ArtworkProvider::answer);
    connect(m_worker, &ArtworkLookupWorker::cacheStateReported, this, &ArtworkProvider::cacheStateReported);
    m_thread.start();
}

ArtworkProvider::~ArtworkProvider()
{
    // The wait is required: destroying a QThread that still runs aborts the program, and the
    // worker's deferred deletion is done by the time it returns.
    m_thread.quit();
    m_thread.wait();
}

void ArtworkProvider::highResArtwork(const NowPlaying& record, QObject* receiver, Answer answer)
{
    const quint64 request = ++m_lastRequest;
    m_pending.emplace(request, PendingAnswer{receiver, std::move(answer)});
    // The search setting is copied now, so changing it later leaves lookups already asked for as
    // they were.
    QMetaObject::invokeMethod(
        m_worker,
        [worker = m_worker, request, record, catalogue = m_catalogueSearch] {
            worker->lookup(request, record, catalogue);
        },
        Qt::QueuedConnection);
}

void ArtworkProvider::endLookup()
{
    QMetaObject::invokeMethod(m_worker, &ArtworkLookupWorker::cancelCurrent, Qt::QueuedConnection);
}

void ArtworkProvider::setDisplaySide(int points, qreal pixelRatio)
{
    // An infinite or NaN ratio counts as 1. 101 points at 1.5 give 151.5, rounded up to 152; at 4,
    // clamped to 3, they give 303.
    const qreal ratio = std::isfinite(pixelRatio) ? std::clamp(pixelRatio, qreal(1), maxDevicePixelRatio) : 1;
    m_displayEdge = int(std::ceil(std::max(points, 0) * ratio));
    QMetaObject::invokeMethod(
        m_worker, [worker = m_worker, edge = m_displayEdge] { worker->setDisplayEdge(edge); }, Qt::QueuedConnection);
}

void ArtworkProvider::reportCacheState()
{
    QMetaObject::invokeMethod(m_worker, &ArtworkLookupWorker::reportCacheState, Qt::QueuedConnection);
}

void ArtworkProvider::answer(quint64 request, const std::optional<QImage>& image)
{
    const auto pending = m_pending.find(request);
    if (pending == m_pending.end())
        return;
    // Taken out of the map before the call, since the callback may ask for another lookup and so
    // change the map.
    const PendingAnswer answered = std::move(pending->second);
    m_pending.erase(pending);
    if (answered.receiver)
        answered.answer(image);
}
