#include "ArtworkProvider.h"

#include "ArtworkDecoding.h"
#include "CatalogueSearch.h"
#include "ThreadHandOver.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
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

// The one line said of an answer refused: where it came from (without its query, which
// holds what the user listens to) and why.
void sayRefused(const QUrl& url, const QString& reason)
{
    std::fprintf(stderr, "Vellum: cover lookup: refused the answer from %s: %s\n",
        qUtf8Printable(url.toString(QUrl::RemoveQuery | QUrl::RemoveUserInfo | QUrl::RemoveFragment)),
        qUtf8Printable(reason));
}

}  // namespace

const QString ArtworkProvider::defaultCatalogueUrl = QStringLiteral("https://itunes.apple.com");

QString ArtworkProvider::catalogueUrlFromEnvironment()
{
    const QString configured = qEnvironmentVariable("VELLUM_CATALOGUE_URL");
    return configured.isEmpty() ? defaultCatalogueUrl : configured;
}

struct ArtworkProvider::Lookup {
    NowPlaying record;
    QString key;
    std::vector<CatalogueSearch::Query> queries;
    Deliver deliver;
};

ArtworkProvider::ArtworkProvider()
    : ArtworkProvider(Options{})
{
}

ArtworkProvider::ArtworkProvider(Options options)
    : m_options(std::move(options))
    , m_thread(std::make_unique<QThread>())
    , m_cache(cacheBudgetBytes)
{
    m_thread->setObjectName(QStringLiteral("artwork"));
    moveToThread(m_thread.get());
    m_thread->start();
}

ArtworkProvider::~ArtworkProvider()
{
    // The network manager, its replies and the cache belong to the provider's thread:
    // they are released there, then the provider comes back to be destroyed here.
    QThread* home = QThread::currentThread();
    QMetaObject::invokeMethod(
        this,
        [this, home] {
            m_stopping = true;
            delete m_session;
            m_session = nullptr;
            m_cache.clear();
            moveToThread(home);
            ThreadHandOver::release(this);
        },
        Qt::BlockingQueuedConnection);
    ThreadHandOver::acquire(this);  // the blocking call's return orders its writes before ours
    m_thread->quit();
    m_thread->wait();
}

void ArtworkProvider::highResArtwork(const NowPlaying& record, QObject* receiver, Answer answer)
{
    Deliver deliver = [receiver, answer = std::move(answer)](std::optional<QImage> image) {
        QMetaObject::invokeMethod(
            receiver, [answer, image = std::move(image)] { answer(image); }, Qt::QueuedConnection);
    };
    QMetaObject::invokeMethod(
        this, [this, record, deliver = std::move(deliver)] { lookup(record, deliver); }, Qt::QueuedConnection);
}

void ArtworkProvider::setDisplaySide(int points)
{
    m_displayEdge.store(std::max(points, 0) * maxDevicePixelRatio, std::memory_order_relaxed);
}

ArtworkProvider::CacheState ArtworkProvider::cacheState() const
{
    CacheState state;
    QMetaObject::invokeMethod(
        const_cast<ArtworkProvider*>(this), [this, &state] { state = {m_cache.bytes(), m_cache.keys()}; },
        Qt::BlockingQueuedConnection);
    return state;
}

void ArtworkProvider::lookup(const NowPlaying& record, Deliver deliver)
{
    const std::optional<QString> key = CatalogueSearch::cacheKey(record);
    if (key && deliverCached(*key, deliver))
        return;
    auto state = std::make_shared<Lookup>(Lookup{record, key.value_or(QString()),
        key ? CatalogueSearch::queries(record) : std::vector<CatalogueSearch::Query>{}, std::move(deliver)});
    search(state, 0);
}

bool ArtworkProvider::deliverCached(const QString& key, const Deliver& deliver)
{
    const QByteArray* cached = m_cache.find(key);
    if (cached == nullptr)
        return false;
    deliver(decode(*cached));
    return true;
}

std::optional<QImage> ArtworkProvider::decode(const QByteArray& encoded) const
{
    const int edge = displayEdge();
    return decodeArtwork(encoded, edge > 0 ? std::optional(edge) : std::nullopt);
}

void ArtworkProvider::playerArtwork(const std::shared_ptr<Lookup>& lookup)
{
    const QUrl url(lookup->record.artworkURL.value_or(QString()), QUrl::StrictMode);
    if (!lookup->record.artworkURL || !url.isValid()) {
        lookup->deliver(std::nullopt);
        return;
    }
    // Kept apart from the catalogue's covers: a later lookup of the album searches the
    // catalogue again rather than settle for the player's smaller cover.
    lookup->key = QStringLiteral("player:") + url.toString(QUrl::FullyEncoded);
    if (!deliverCached(lookup->key, lookup->deliver))
        download(lookup, url);
}

void ArtworkProvider::search(const std::shared_ptr<Lookup>& lookup, std::size_t queryIndex)
{
    if (queryIndex >= lookup->queries.size()) {
        playerArtwork(lookup);
        return;
    }
    const std::optional<QUrl> url = CatalogueSearch::requestUrl(m_options.catalogueUrl, lookup->queries[queryIndex]);
    if (!url) {
        search(lookup, queryIndex + 1);
        return;
    }
    get(*url, maxResponseBytes, [this, lookup, queryIndex](std::optional<QByteArray> body) {
        const std::optional<QUrl> artwork = body ? CatalogueSearch::artworkUrl(view(*body), lookup->record) : std::nullopt;
        if (artwork)
            download(lookup, *artwork);
        else
            search(lookup, queryIndex + 1);
    });
}

void ArtworkProvider::download(const std::shared_ptr<Lookup>& lookup, const QUrl& url)
{
    get(url, maxImageBytes, [this, lookup](std::optional<QByteArray> body) {
        std::optional<QImage> image = body ? decode(*body) : std::nullopt;
        if (image) {
            body->squeeze();
            // A lookup of the same key that overlapped this one may have stored an
            // equivalent cover meanwhile; the later one wins.
            m_cache.insert(lookup->key, std::move(*body));
        }
        lookup->deliver(std::move(image));
    });
}

void ArtworkProvider::get(const QUrl& url, qint64 maxBytes, Body done)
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
    // Redirects go where Qt's default policy would let them: to http or https, never from
    // https down to http. (Verifying them ourselves replaces that policy.) Each hop is
    // judged against the address it leaves.
    connect(reply, &QNetworkReply::redirected, reply, [reply, from = url](const QUrl& target) mutable {
        const bool downgrade = from.scheme() == u"https" && target.scheme() != u"https";
        if (!CatalogueSearch::isFetchable(target) || downgrade) {
            reply->abort();
            return;
        }
        from = target;
        emit reply->redirectAllowed();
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
    connect(reply, &QNetworkReply::downloadProgress, reply, [refuseIfLarger](qint64 received, qint64) {
        refuseIfLarger(received);
    });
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
    connect(reply, &QNetworkReply::finished, this, [this, reply, body, maxBytes, done = std::move(done)] {
        reply->deleteLater();
        if (m_stopping)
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

QNetworkAccessManager* ArtworkProvider::session()
{
    if (m_session == nullptr)
        m_session = new QNetworkAccessManager(this);
    return m_session;
}
