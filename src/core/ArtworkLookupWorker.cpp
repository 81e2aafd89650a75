#include "ArtworkLookupWorker.h"

#include "ArtworkDecoding.h"
#include "CatalogueSearch.h"
#include "CoreLogging.h"

#include <QHostInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <string_view>

namespace {

// A reply whose body is worth reading: any that arrived whole. As with browsers, an
// error status still carries a body, and the status is not what decides; only a
// transport failure (connection, time-out, abort, refused redirect) has no body.
bool bodyArrived(const QNetworkReply& reply)
{
    if (reply.error() == QNetworkReply::NoError)
        return true;
    const bool answered = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
    return answered && reply.error() >= QNetworkReply::ContentAccessDenied;
}

std::string_view view(const QByteArray& bytes)
{
    return {bytes.constData(), std::size_t(bytes.size())};
}

// What a reply may hold that this thread has not taken yet: while this thread is busy,
// the network thread stops there. Large enough that a cover arrives in a few reads.
constexpr qint64 readBufferBytes = 256 * 1024;

// Set on a reply once it is refused.
constexpr const char* refusedProperty = "vellumRefused";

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
    quint64 request;                // the provider's number for the request it answers
    bool ended = false;             // answered; whatever it still had going is dropped
    QPointer<QNetworkReply> reply;  // its request in flight
};

ArtworkLookupWorker::ArtworkLookupWorker(ArtworkProvider::Options options)
    : m_options(std::move(options))
    , m_allowance(CoverAddressPolicy::allowanceFor(m_options.catalogueUrl))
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
    // Replies that end as the network manager goes find the worker stopping.
    m_stopping = true;
    m_current.reset();
    delete m_session;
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
    if (lookup->reply)
        lookup->reply->abort();  // its answer, should it finish now, is dropped: the lookup has ended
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
    using CoverAddressPolicy::Verdict;
    const auto allowed = [this, url, origin](Verdict verdict) {
        if (!CoverAddressPolicy::isRefusal(verdict))
            return true;
        // Said once a while for each address, not on every lookup that meets it again.
        const QString address = printable(url);
        if (!m_refusalsSaid.recall(address, now())) {
            m_refusalsSaid.remember(address, {}, now());
            qCWarning(vellumCore, "cover lookup: refused %s, %s: %s", qUtf8Printable(address), qUtf8Printable(origin),
                qUtf8Printable(CoverAddressPolicy::describe(verdict)));
        }
        return false;
    };
    const Verdict verdict = CoverAddressPolicy::classify(url, m_allowance);
    if (verdict != Verdict::resolveFirst) {
        then(allowed(verdict));
        return;
    }
    // Resolved by the system's resolver, as the network manager resolves it, on Qt's
    // lookup threads; the answer comes back to this thread.
    QHostInfo::lookupHost(url.host(), context, [this, lookup, allowed, then = std::move(then)](const QHostInfo& info) {
        if (!m_stopping && !lookup->ended)
            then(allowed(CoverAddressPolicy::classify(info.addresses(), m_allowance)));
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
    if (!CatalogueSearch::isFetchable(url)) {
        done(std::nullopt);
        return;
    }
    QNetworkRequest request(url);
    request.setTransferTimeout(int(m_options.requestTimeout.count()));
    // Nothing is kept between requests: no cookies, no cache.
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);

    QNetworkReply* reply = session()->get(request);
    lookup->reply = reply;
    // Redirects go where Qt's default policy would let them: to http or https, never from
    // https down to http; and, wherever the request began, only to addresses that
    // CoverAddressPolicy allows, their host resolved first if it is a name. (Verifying
    // them ourselves replaces Qt's policy.) Each hop is judged against the address it leaves.
    connect(reply, &QNetworkReply::redirected, reply, [this, lookup, reply, from = url](const QUrl& target) mutable {
        const bool downgrade = from.scheme() == u"https" && target.scheme() != u"https";
        if (!CatalogueSearch::isFetchable(target) || downgrade) {
            reply->abort();
            return;
        }
        from = target;
        vet(lookup, target, reply, QStringLiteral("where a server redirected a cover lookup"), [reply](bool allowed) {
            if (reply->isFinished())
                return;
            if (allowed)
                emit reply->redirectAllowed();
            else
                reply->abort();
        });
    });
    // Bounded reading. Qt's network thread goes on receiving while this thread is busy
    // (decoding a cover) and keeps what it receives in the reply: its read buffer is
    // bounded, so that it stops taking from the network once the buffer is full, and the
    // body is taken out of it here as it comes, which lets it go on. An announced length
    // over the limit, or a body that grows past it, is refused at once.
    reply->setReadBufferSize(readBufferBytes);
    auto body = std::make_shared<QByteArray>();
    // Each refusal is said once, whichever check sees it first.
    const auto refuse = [reply, url](const QString& reason) {
        if (reply->property(refusedProperty).toBool() || reply->isFinished())
            return;
        reply->setProperty(refusedProperty, true);
        sayRefused(url, reason);
        reply->abort();
    };
    const auto refuseIfLarger = [reply, body, maxBytes, refuse](qint64 received) {
        const qint64 announced = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
        if (std::max({received, body->size() + reply->bytesAvailable(), announced}) > maxBytes)
            refuse(QStringLiteral("larger than %1 bytes").arg(maxBytes));
    };
    connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, body, maxBytes, refuseIfLarger] {
        refuseIfLarger(0);
        // One block of the announced size for the whole body: a cached cover then leaves,
        // when dropped, a hole the next one fits.
        const qint64 announced = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
        if (!reply->isFinished() && announced > body->capacity() && announced <= maxBytes)
            body->reserve(announced);
    });
    connect(reply, &QNetworkReply::downloadProgress, reply,
        [refuseIfLarger](qint64 received, qint64) { refuseIfLarger(received); });
    connect(reply, &QNetworkReply::readyRead, reply, [reply, body, refuseIfLarger] {
        refuseIfLarger(0);
        if (!reply->isFinished())
            body->append(reply->readAll());
    });
    // The transfer time-out above only ends silence; an answer trickling in (a byte every
    // few seconds) is ended here.
    const std::chrono::milliseconds deadline = m_options.requestDeadline;
    QTimer::singleShot(deadline, reply, [refuse, deadline] {
        const bool seconds = deadline.count() % 1000 == 0;
        refuse(QStringLiteral("still arriving after %1 %2")
                   .arg(seconds ? deadline.count() / 1000 : deadline.count())
                   .arg(seconds ? QStringLiteral("s") : QStringLiteral("ms")));
    });
    connect(reply, &QNetworkReply::finished, this, [this, lookup, reply, body, maxBytes, done = std::move(done)] {
        reply->deleteLater();
        if (m_stopping || lookup->ended)
            return;
        if (reply->property(refusedProperty).toBool() || !bodyArrived(*reply)) {
            done(std::nullopt);
            return;
        }
        body->append(reply->readAll());
        if (body->size() > maxBytes) {  // not seen while it arrived, should that ever be
            sayRefused(reply->url(), QStringLiteral("larger than %1 bytes").arg(maxBytes));
            done(std::nullopt);
            return;
        }
        done(std::move(*body));
    });
}

QNetworkAccessManager* ArtworkLookupWorker::session()
{
    if (m_session == nullptr)
        m_session = new QNetworkAccessManager(this);
    return m_session;
}
