#pragma once

#include "ArtworkProvider.h"
#include "CoverCache.h"
#include "CoverNetwork.h"
#include "LookupMemory.h"
#include "NowPlaying.h"
#include "TokenBucket.h"

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

// The artwork provider's half that lives on the artwork thread: the lookups, one step at
// a time, with the cache, the memory, the network half and the pace timer, all
// confined to that thread. Each lookup is answered once, by `answered`, under the number
// the provider gave it.
class ArtworkLookupWorker : public QObject {
    Q_OBJECT

public:
    explicit ArtworkLookupWorker(ArtworkProvider::Options options);
    // Ends what is under way unanswered: replies and resolver answers still on their way
    // are dropped.
    ~ArtworkLookupWorker() override;

    // The record's cover, from the catalogue when `searchCatalogue`, else at the player's address.
    void lookup(quint64 request, const NowPlaying& record, bool searchCatalogue);
    // Ends the current lookup, answered with none, with its request in flight.
    void cancelCurrent();
    void setDisplayEdge(int pixels) { m_displayEdge = pixels; }
    void reportCacheState();

signals:
    void answered(quint64 request, const std::optional<QImage>& image);
    void cacheStateReported(const ArtworkProvider::CacheState& state);

private:
    struct Lookup;
    using LookupPtr = std::shared_ptr<Lookup>;
    using Body = std::function<void(std::optional<QByteArray>)>;

    // Answers the lookup, once, and lets it go.
    void finish(const LookupPtr& lookup, std::optional<QImage> image);
    // The cover cached under `key`, decoded (none if it no longer decodes); none when none is cached.
    std::optional<std::optional<QImage>> cached(const QString& key);
    std::optional<QImage> decode(const QByteArray& encoded) const;
    // The next of the lookup's searches, when the pace allows; the player's cover after the last.
    void searchNext(const LookupPtr& lookup);
    void remember(const QString& key, LookupMemory::Outcome outcome);
    // The cover the catalogue named; the player's when it cannot be had.
    void downloadCatalogueCover(const LookupPtr& lookup, const QUrl& url);
    // The cover at the player's own address, for a track the catalogue has none for.
    void playerArtwork(const LookupPtr& lookup);
    // Calls `then` with whether `url`, an address a player or a server gave, may be
    // fetched, once its host is resolved if it is a name, unless the lookup has ended or
    // `context` is gone by then. A refusal is said in one line, naming `origin`.
    void vet(const LookupPtr& lookup, const QUrl& url, QObject* context, const QString& origin,
        std::function<void(bool)> then);
    void download(const LookupPtr& lookup, const QUrl& url, const QString& cacheKey, std::function<void()> failed);
    void get(const LookupPtr& lookup, const QUrl& url, qint64 maxBytes, Body done);
    // Loaded on first use; none without the module, which is then never tried again.
    CoverNetwork* network();

    const ArtworkProvider::Options m_options;
    int m_displayEdge = 0;
    std::unique_ptr<CoverNetwork> m_network;
    bool m_networkTried = false;
    CoverCache m_cache;
    LookupMemory m_memory;
    LookupMemory m_refusalsSaid;  // addresses refused and said so, as misses: said once a while
    TokenBucket m_pace;
    QTimer m_paceTimer;   // when the waiting search may go
    LookupPtr m_current;  // the lookup under way, the shown track's
    bool m_stopping = false;
};
