#include "CoverNetworkSession.h"

#include <QHostInfo>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <memory>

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

// What a reply may hold that this thread has not taken yet: while this thread is busy,
// the network thread stops there. Large enough that a cover arrives in a few reads.
constexpr qint64 readBufferBytes = 256 * 1024;

// Set on a reply once it is refused.
constexpr const char* refusedProperty = "vellumRefused";

std::optional<QString> refusalOf(CoverAddressPolicy::Verdict verdict)
{
    if (!CoverAddressPolicy::isRefusal(verdict))
        return std::nullopt;
    return CoverAddressPolicy::describe(verdict);
}

}  // namespace

CoverNetworkSession::CoverNetworkSession(const QString& catalogueBase)
    : m_allowance(CoverAddressPolicy::allowanceFor(catalogueBase))
{
}

QObject* CoverNetworkSession::get(Request request)
{
    QNetworkRequest asked(request.url);
    asked.setTransferTimeout(int(request.transferTimeout.count()));
    // Nothing is kept between requests: no cookies, no cache.
    asked.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    asked.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    asked.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    asked.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);

    QNetworkReply* reply = m_manager.get(asked);
    // Redirects are verified by the caller, hop by hop, each against the address it
    // leaves. (Verifying them replaces Qt's own policy.)
    QObject::connect(reply, &QNetworkReply::redirected, reply,
        [reply, redirect = std::move(request.redirect), from = request.url](const QUrl& target) mutable {
            redirect(reply, std::exchange(from, target), target, [reply = QPointer(reply)](bool allowed) {
                if (!reply || reply->isFinished())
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
    const qint64 maxBytes = request.maxBytes;
    const auto refused = std::make_shared<std::function<void(const QUrl&, const QString&)>>(std::move(request.refused));
    // Each refusal is told once, whichever check sees it first.
    const auto refuse = [reply, url = request.url, refused](const QString& reason) {
        if (reply->property(refusedProperty).toBool() || reply->isFinished())
            return;
        reply->setProperty(refusedProperty, true);
        (*refused)(url, reason);
        reply->abort();
    };
    const auto refuseIfLarger = [reply, body, maxBytes, refuse](qint64 received) {
        const qint64 announced = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
        if (std::max({received, body->size() + reply->bytesAvailable(), announced}) > maxBytes)
            refuse(QStringLiteral("larger than %1 bytes").arg(maxBytes));
    };
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, body, maxBytes, refuseIfLarger] {
        refuseIfLarger(0);
        // One block of the announced size for the whole body: a cached cover then leaves,
        // when dropped, a hole the next one fits.
        const qint64 announced = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
        if (!reply->isFinished() && announced > body->capacity() && announced <= maxBytes)
            body->reserve(announced);
    });
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
        [refuseIfLarger](qint64 received, qint64) { refuseIfLarger(received); });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, body, refuseIfLarger] {
        refuseIfLarger(0);
        if (!reply->isFinished())
            body->append(reply->readAll());
    });
    // The transfer time-out above only ends silence; an answer trickling in (a byte every
    // few seconds) is ended here.
    const std::chrono::milliseconds deadline = request.deadline;
    QTimer::singleShot(deadline, reply, [refuse, deadline] {
        const bool seconds = deadline.count() % 1000 == 0;
        refuse(QStringLiteral("still arriving after %1 %2")
                   .arg(seconds ? deadline.count() / 1000 : deadline.count())
                   .arg(seconds ? QStringLiteral("s") : QStringLiteral("ms")));
    });
    QObject::connect(reply, &QNetworkReply::finished, reply,
        [reply, body, maxBytes, refused, done = std::move(request.done)] {
            reply->deleteLater();
            if (reply->property(refusedProperty).toBool() || !bodyArrived(*reply)) {
                done(std::nullopt);
                return;
            }
            body->append(reply->readAll());
            if (body->size() > maxBytes) {  // not seen while it arrived, should that ever be
                (*refused)(reply->url(), QStringLiteral("larger than %1 bytes").arg(maxBytes));
                done(std::nullopt);
                return;
            }
            done(std::move(*body));
        });
    return reply;
}

void CoverNetworkSession::abort(QObject* request)
{
    if (auto* reply = qobject_cast<QNetworkReply*>(request))
        reply->abort();
}

void CoverNetworkSession::judge(const QUrl& url, QObject* context,
    std::function<void(std::optional<QString> refusal)> then)
{
    using CoverAddressPolicy::Verdict;
    const Verdict verdict = CoverAddressPolicy::classify(url, m_allowance);
    if (verdict != Verdict::resolveFirst) {
        then(refusalOf(verdict));
        return;
    }
    // Resolved by the system's resolver, as the network manager resolves it, on Qt's
    // lookup threads; the answer comes back to this thread.
    QHostInfo::lookupHost(url.host(), context,
        [allowance = m_allowance, then = std::move(then)](
            const QHostInfo& info) { then(refusalOf(CoverAddressPolicy::classify(info.addresses(), allowance))); });
}
