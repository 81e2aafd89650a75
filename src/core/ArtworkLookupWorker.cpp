#include "ArtworkLookupWorker.h"

#include "ArtworkDecoding.h"
#include "CatalogueSearch.h"
#include "CoreLogging.h"
#include "CoverNetworkModule.h"

#include <QPointer>

#include <algorithm>
#include <string_view>

namespace {

std::string_view view(const QByteArray& bytes)
{
    return {bytes.constData(), std::size_t(bytes.size())};
}

// An address as said on standard error: without its user name and password, query and
// fragment, which may hold secrets, or what the user listens to.
QString printable(const QUrl& url)
{
    return url.toString(QUrl::RemoveQuery | QUrl::RemoveUserInfo | QUrl::RemoveFragment);
}

// The one line said of an answer refused: where it came from and why.
void sayRefused(const QUrl& url, const QString& reason)
{
    qCWarning(vellumCore, "cover lookup: refused the answer from %s: %s", qUtf8Printable(printable(url)),
        qUtf8Printable(reason));
}

LookupMemory::Clock::time_point now()
{
    return LookupMemory::Clock::now();
}

}  // namespace

struct ArtworkLookupWorker::Lookup {
    NowPlaying record;  // the latest track of the album it is for
    QString albumKey;   // CatalogueSearch::cacheKey; empty when there is none
    std::vector<CatalogueSearch::Query> queries;
    std::size_t nextQuery = 0;
    quint64 request;             // the provider's number for the request it answers
    bool ended = false;          // answered; whatever it still had going is dropped
    QPointer<QObject> inFlight;  // its request in flight (CoverNetwork::get())
};

ArtworkLookupWorker::ArtworkLookupWorker(ArtworkProvider::Options options)
    : m_options(std::move(options))
    , m_cache(ArtworkProvider::cacheBudgetBytes)
    , m_pace(m_options.searchPace, now())
{
    m_paceTimer.setParent(this);  // moves to the artwork thread with the worker
    m_paceTimer.setSingleShot(true);
    connect(&m_paceTimer, &QTimer::timeout, this, [this] {
        if (m_current)
            searchNext(m_current);
    });
}

ArtworkLookupWorker::~ArtworkLookupWorker()
{
    // Requests that end as the network half goes find the worker stopping.
    m_stopping = true;
    m_current.reset();
    m_network.reset();
}

void ArtworkLookupWorker::reportCacheState()
{
    emit cacheStateReported({m_cache.bytes(), m_cache.keys()});
}

void ArtworkLookupWorker::lookup(quint64 request, const NowPlaying& record, bool searchCatalogue)
{
    // Without the catalogue, a lookup is the player's cover alone, as for a record the
    // catalogue could not be searched for.
    const QString key = searchCatalogue ? CatalogueSearch::cacheKey(record).value_or(QString()) : QString();
    if (m_current && !key.isEmpty() && key == m_current->albumKey) {
        // Another track of the album under way: the lookup goes on, for this track now.
        m_current->record = record;
        m_current->queries = CatalogueSearch::queries(record);
        emit answered(std::exchange(m_current->request, request), std::nullopt);
        return;
    }
    cancelCurrent();
    const auto lookup = std::make_shared<Lookup>(Lookup{record, key,
        key.isEmpty() ? std::vector<CatalogueSearch::Query>{} : CatalogueSearch::queries(record), 0, request});
    m_current = lookup;
    if (key.isEmpty()) {
        playerArtwork(lookup);
        return;
    }
    if (std::optional<std::optional<QImage>> image = cached(key)) {
        finish(lookup, std::move(*image));
        return;
    }
    const std::optional<LookupMemory::Outcome> known = m_memory.recall(key, now());
    if (!known)
        searchNext(lookup);
    else if (known->cover)
        downloadCatalogueCover(lookup, *known->cover);
    else
        playerArtwork(lookup);
}

void ArtworkLookupWorker::finish(const LookupPtr& lookup, std::optional<QImage> image)
{
    if (lookup->ended)
        return;
    lookup->ended = true;
    if (m_current == lookup) {
        m_current.reset();
        m_paceTimer.stop();
    }
    emit answered(lookup->request, image);
}

void ArtworkLookupWorker::cancelCurrent()
{
    if (!m_current)
        return;
    const LookupPtr lookup = m_current;
    finish(lookup, std::nullopt);
    if (lookup->inFlight)
        m_network->abort(lookup->inFlight);  // its answer, should it come now, is dropped: the lookup has ended
}

std::optional<std::optional<QImage>> ArtworkLookupWorker::cached(const QString& key)
{
    const QByteArray* cover = m_cache.find(key);
    if (cover == nullptr)
        return std::nullopt;
    return decode(*cover);
}

std::optional<QImage> ArtworkLookupWorker::decode(const QByteArray& encoded) const
{
    return decodeArtwork(encoded, m_displayEdge > 0 ? std::optional(m_displayEdge) : std::nullopt);
}

void ArtworkLookupWorker::searchNext(const LookupPtr& lookup)
{
    std::optional<QUrl> url;
    while (!url && lookup->nextQuery < lookup->queries.size()) {
        url = CatalogueSearch::requestUrl(m_options.catalogueUrl, lookup->queries[lookup->nextQuery]);
        if (!url)
            ++lookup->nextQuery;
    }
    if (!url) {
        remember(lookup->albumKey, {});
        playerArtwork(lookup);
        return;
    }
    // Waits for the pace, as the shown track's lookup: a new track's ends this one, and
    // takes its turn.
    const auto at = now();
    if (!m_pace.take(at)) {
        m_paceTimer.start(m_pace.untilNext(at));
        return;
    }
    get(lookup, *url, ArtworkProvider::maxResponseBytes, [this, lookup](std::optional<QByteArray> body) {
        const std::optional<QUrl> artwork = body ? CatalogueSearch::artworkUrl(view(*body), lookup->record)
                                                 : std::nullopt;
        if (artwork) {
            remember(lookup->albumKey, {*artwork});
            downloadCatalogueCover(lookup, *artwork);
            return;
        }
        ++lookup->nextQuery;
        searchNext(lookup);
    });
}

void ArtworkLookupWorker::remember(const QString& key, LookupMemory::Outcome outcome)
{
    if (!key.isEmpty())
        m_memory.remember(key, std::move(outcome), now());
}

void ArtworkLookupWorker::downloadCatalogueCover(const LookupPtr& lookup, const QUrl& url)
{
    download(lookup, url, lookup->albumKey, [this, lookup] {
        // A cover that cannot be had is as good as none found: the player's is tried.
        remember(lookup->albumKey, {});
        playerArtwork(lookup);
    });
}

void ArtworkLookupWorker::playerArtwork(const LookupPtr& lookup)
{
    const QUrl url(lookup->record.artworkURL.value_or(QString()), QUrl::StrictMode);
    if (!lookup->record.artworkURL || !url.isValid() || !CatalogueSearch::isFetchable(url)) {
        finish(lookup, std::nullopt);
        return;
    }
    // Kept apart from the catalogue's covers: a later lookup of the album searches the
    // catalogue again rather than settle for the player's smaller cover.
    const QString key = QStringLiteral("player:") + url.toString(QUrl::FullyEncoded);
    if (std::optional<std::optional<QImage>> image = cached(key)) {
        finish(lookup, std::move(*image));
        return;
    }
    if (m_memory.recall(key, now())) {  // only what failed is remembered of these
        finish(lookup, std::nullopt);
        return;
    }
    const auto failed = [this, lookup, key] {
        remember(key, {});
        finish(lookup, std::nullopt);
    };
    vet(lookup, url, this, QStringLiteral("the player's cover address"),
        [this, lookup, url, key, failed](bool allowed) {
            if (allowed)
                download(lookup, url, key, failed);
            else
                failed();
        });
}

void ArtworkLookupWorker::vet(const LookupPtr& lookup, const QUrl& url, QObject* context, const QString& origin,
    std::function<void(bool)> then)
{
    CoverNetwork* judge = network();
    if (judge == nullptr) {
        then(false);
        return;
    }
    judge->judge(url, context,
        [this, lookup, url, origin, then = std::move(then)](const std::optional<QString>& refusal) {
            if (m_stopping || lookup->ended)
                return;
            if (refusal) {
                // Said once a while for each address, not on every lookup that meets it again.
                const QString address = printable(url);
                if (!m_refusalsSaid.recall(address, now())) {
                    m_refusalsSaid.remember(address, {}, now());
                    qCWarning(vellumCore, "cover lookup: refused %s, %s: %s", qUtf8Printable(address),
                        qUtf8Printable(origin), qUtf8Printable(*refusal));
                }
            }
            then(!refusal);
        });
}

void ArtworkLookupWorker::download(const LookupPtr& lookup, const QUrl& url, const QString& cacheKey,
    std::function<void()> failed)
{
    get(lookup, url, ArtworkProvider::maxImageBytes,
        [this, lookup, cacheKey, failed = std::move(failed)](std::optional<QByteArray> body) {
            std::optional<QImage> image = body ? decode(*body) : std::nullopt;
            if (!image) {
                failed();
                return;
            }
            body->squeeze();
            m_cache.insert(cacheKey, std::move(*body));
            finish(lookup, std::move(image));
        });
}

void ArtworkLookupWorker::get(const LookupPtr& lookup, const QUrl& url, qint64 maxBytes, Body done)
{
    CoverNetwork* session = CatalogueSearch::isFetchable(url) ? network() : nullptr;
    if (session == nullptr) {
        done(std::nullopt);
        return;
    }
    lookup->inFlight = session->get({
        .url = url,
        .maxBytes = maxBytes,
        .transferTimeout = m_options.requestTimeout,
        .deadline = m_options.requestDeadline,
        // Redirects go where Qt's default policy would let them: to http or https, never
        // from https down to http; and, wherever the request began, only to addresses that
        // CoverAddressPolicy allows, their host resolved first if it is a name. Each hop is
        // judged against the address it leaves.
        .redirect =
            [this, lookup](QObject* request, const QUrl& from, const QUrl& to, std::function<void(bool)> allow) {
                const bool downgrade = from.scheme() == u"https" && to.scheme() != u"https";
                if (!CatalogueSearch::isFetchable(to) || downgrade) {
                    allow(false);
                    return;
                }
                vet(lookup, to, request, QStringLiteral("where a server redirected a cover lookup"), std::move(allow));
            },
        .refused = sayRefused,
        .done =
            [this, lookup, done = std::move(done)](std::optional<QByteArray> body) {
                if (!m_stopping && !lookup->ended)
                    done(std::move(body));
            },
    });
}

CoverNetwork* ArtworkLookupWorker::network()
{
    if (!std::exchange(m_networkTried, true))
        m_network = loadCoverNetwork(m_options.networkModule, m_options.catalogueUrl);
    return m_network.get();
}
