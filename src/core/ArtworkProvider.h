#pragma once

#include "CoverAddressPolicy.h"
#include "CoverCache.h"
#include "LookupMemory.h"
#include "NowPlaying.h"
#include "TokenBucket.h"

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QUrl>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;
class QThread;
class QTimer;

// Finds the large version of the cover of the track shown in the music catalogue:
// searches for the album, then the song, takes the first result whose names match the
// record loosely, and downloads its artwork at 1600 pixels. When the catalogue has none,
// the cover at the player's own address (the record's artworkURL) is downloaded under the
// same rules, if the address is public (CoverAddressPolicy).
//
// One lookup runs at a time, the shown track's: a new one ends the one before, unless
// both are of one album, which then goes on for the new track. Searches keep to the
// catalogue's pace (`cataloguePace`): a search that must wait is made when the pace
// allows, if its track is still the one shown. What lookups come to is remembered
// (LookupMemory): an album found is never searched again, nor one not found for a while.
// Found covers are kept, encoded, in a cache bounded in bytes (`cacheBudgetBytes`) that
// drops the least recently used first; a cover dropped is downloaded again when next
// asked for. Covers are decoded at the size they are shown at (setDisplaySide). Every
// failure yields no image; an answer refused for its size or its duration, and an
// address refused, also say so in one line on standard error.
//
// The provider lives on a thread of its own, where its cache, its memory and its network
// manager are confined; lookups run there one step at a time, never blocking while they
// wait for the network or the resolver.
class ArtworkProvider : public QObject {
    Q_OBJECT

public:
    static const QString defaultCatalogueUrl;
    // The catalogue's base address: $VELLUM_CATALOGUE_URL when set, else the default.
    static QString catalogueUrlFromEnvironment();

    // A search answer larger than this, or an image larger than that, is refused as soon
    // as it is seen to be, and no more of it is ever held than the limit and a small read
    // buffer: Qt's network thread stops reading while the provider's thread is busy.
    static constexpr qint64 maxResponseBytes = 4 * 1024 * 1024;
    // The catalogue's covers are 1600 × 1600 JPEGs of 0.3 to 1.5 MB; the same cover as a
    // PNG, which a player's own address may serve, is up to about 5 MB for a photograph.
    // 8 MiB keeps a margin over both and refuses what only padding can make this large.
    static constexpr qint64 maxImageBytes = 8 * 1024 * 1024;
    // What the cache keeps of encoded covers: about 75 of the catalogue's usual 430 KB,
    // and at least 4 of the largest accepted.
    static constexpr qint64 cacheBudgetBytes = 32 * 1024 * 1024;
    // The largest device pixel ratio covers are decoded for (setDisplaySide).
    static constexpr int maxDevicePixelRatio = 3;
    // The catalogue documents about 20 searches a minute and throttles beyond: one every
    // 3 s, with a few at once for a user skipping tracks (a lookup may take two searches).
    static constexpr TokenBucket::Rate cataloguePace{4, std::chrono::seconds(3)};

    struct Options {
        QString catalogueUrl = catalogueUrlFromEnvironment();
        // How long a request may go without receiving anything before it fails.
        std::chrono::milliseconds requestTimeout = std::chrono::seconds(10);
        // How long a request (a search, a cover's download) may take in all, however
        // steadily its answer trickles in: a 1.5 MB cover needs 0.4 Mbit/s to make it.
        std::chrono::milliseconds requestDeadline = std::chrono::seconds(30);
        // How often the catalogue is searched.
        TokenBucket::Rate searchPace = cataloguePace;
    };

    using Answer = std::function<void(std::optional<QImage>)>;

    ArtworkProvider();
    explicit ArtworkProvider(Options options);
    // Stops the provider's thread; lookups still running end unanswered. Must run on the
    // thread that made the provider.
    ~ArtworkProvider() override;

    // Looks up the large cover of the record, the track now shown, and calls `answer`
    // with it, or with none, on `receiver`'s thread. The lookup asked for before is
    // answered with none at once, and its requests end unless it is of the same album.
    // Callable from any thread. The receiver must outlive the provider (its owner
    // usually); the answer is dropped if the receiver is gone first.
    void highResArtwork(const NowPlaying& record, QObject* receiver, Answer answer);
    // Ends the lookup under way, if any, answering it with none: no track is shown.
    // Callable from any thread.
    void endLookup();

    // The side, in points, of the square that covers are shown in, cropped to fill it.
    // Covers are decoded from then on with their shorter side at most that many points
    // at `maxDevicePixelRatio` (displayEdge()); until set, at the size they come in.
    // Callable from any thread.
    void setDisplaySide(int points);
    // The pixels of a cover's shorter side as answered from now on; 0 for any.
    int displayEdge() const { return m_displayEdge.load(std::memory_order_relaxed); }

    // What the cache holds: a snapshot taken on the provider's thread. For tests and
    // benchmarks; blocks until the provider's thread gets to it.
    struct CacheState {
        qint64 bytes = 0;
        QStringList keys;  // the most recently used first
    };
    CacheState cacheState() const;

private:
    struct Lookup;
    using LookupPtr = std::shared_ptr<Lookup>;
    using Deliver = std::function<void(std::optional<QImage>)>;
    using Body = std::function<void(std::optional<QByteArray>)>;

    void lookup(const NowPlaying& record, Deliver deliver);
    // Answers the lookup, once, and lets it go.
    void finish(const LookupPtr& lookup, std::optional<QImage> image);
    // Ends the current lookup, answered with none, with its request in flight.
    void cancelCurrent();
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
    QNetworkAccessManager* session();

    const Options m_options;
    const CoverAddressPolicy::Allowance m_allowance;
    std::unique_ptr<QThread> m_thread;
    std::atomic<int> m_displayEdge = 0;
    // Confined to the provider's thread:
    QNetworkAccessManager* m_session = nullptr;  // made on first use, a child of the provider
    CoverCache m_cache;
    LookupMemory m_memory;
    LookupMemory m_refusalsSaid;  // addresses refused and said so, as misses: said once a while
    TokenBucket m_pace;
    QTimer* m_paceTimer;  // when the waiting search may go; a child of the provider
    LookupPtr m_current;  // the lookup under way, the shown track's
    bool m_stopping = false;
};
