#pragma once

#include "NowPlaying.h"
#include "TokenBucket.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QThread>

#include <chrono>
#include <functional>
#include <map>
#include <optional>

class ArtworkLookupWorker;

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
// The provider lives on the thread that made it and hands every lookup to its worker
// (ArtworkLookupWorker) on the artwork thread, which it owns: the cache, the memory and
// the network half (CoverNetwork, from the cover lookup module, loaded there on the first
// lookup that needs it) are confined there, and lookups run one step at a time, never
// blocking while they wait for the network or the resolver. Requests cross by queued
// calls, answers come back by queued signals. Without the module, every lookup is
// answered with none.
class ArtworkProvider : public QObject {
    Q_OBJECT

public:
    static const QString defaultCatalogueUrl;
    // The catalogue's base address: $VELLUM_CATALOGUE_URL when set, else the default.
    static QString catalogueUrlFromEnvironment();

    // A search answer larger than this, or an image larger than that, is refused as soon
    // as it is seen to be, and no more of it is ever held than the limit and a small read
    // buffer: Qt's network thread stops reading while the artwork thread is busy.
    static constexpr qint64 maxResponseBytes = 4 * 1024 * 1024;
    // The catalogue's covers are 1600 × 1600 JPEGs of 0.3 to 1.5 MB; the same cover as a
    // PNG, which a player's own address may serve, is up to about 5 MB for a photograph.
    // 8 MiB keeps a margin over both and refuses what only padding can make this large.
    static constexpr qint64 maxImageBytes = 8 * 1024 * 1024;
    // What the cache keeps of encoded covers: about 75 of the catalogue's usual 430 KB,
    // and at least 4 of the largest accepted.
    static constexpr qint64 cacheBudgetBytes = 32 * 1024 * 1024;
    // The largest device pixel ratio covers are decoded for (setDisplaySide).
    static constexpr qreal maxDevicePixelRatio = 3;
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
        // The cover lookup module, loaded on the first lookup that needs the network
        // (CoverNetworkModule); empty: the application's own (coverLookupModule()).
        QString networkModule;
    };

    using Answer = std::function<void(std::optional<QImage>)>;

    // What the cache holds, as reported by cacheStateReported(). For tests and benchmarks.
    struct CacheState {
        qint64 bytes = 0;
        QStringList keys;  // the most recently used first
    };

    ArtworkProvider();
    explicit ArtworkProvider(Options options);
    // Stops the artwork thread; lookups still running end unanswered.
    ~ArtworkProvider() override;

    // Looks up the large cover of the record, the track now shown, and calls `answer`
    // with it, or with none, on this thread. The lookup asked for before is answered with
    // none at once, and its requests end unless it is of the same album. The answer is
    // dropped if `receiver` (its owner, usually) is gone by then.
    void highResArtwork(const NowPlaying& record, QObject* receiver, Answer answer);
    // Ends the lookup under way, if any, answering it with none: no track is shown.
    void endLookup();
    // Whether lookups asked for from now on search the catalogue (they do from the start);
    // without, a lookup downloads only the cover at the player's own address.
    void setCatalogueSearch(bool on) { m_catalogueSearch = on; }

    // The side, in points, of the square that covers are shown in, cropped to fill it, and
    // the largest device pixel ratio of the screens it may show on (at most
    // `maxDevicePixelRatio`). Covers are decoded from then on with their shorter side at
    // most that many pixels (displayEdge()); until set, at the size they come in.
    void setDisplaySide(int points, qreal pixelRatio);
    // The pixels of a cover's shorter side as answered from now on; 0 for any.
    int displayEdge() const { return m_displayEdge; }

    // Asks what the cache holds; cacheStateReported() follows, once the lookups asked for
    // before have taken their turn on the artwork thread.
    void reportCacheState();
    // The artwork thread, for tests that hold it busy.
    QThread& lookupThread() { return m_thread; }

signals:
    void cacheStateReported(const ArtworkProvider::CacheState& state);

private:
    struct PendingAnswer {
        QPointer<QObject> receiver;
        Answer answer;
    };

    void answer(quint64 request, const std::optional<QImage>& image);

    int m_displayEdge = 0;
    bool m_catalogueSearch = true;
    quint64 m_lastRequest = 0;
    std::map<quint64, PendingAnswer> m_pending;  // by request, answered in the order asked
    QThread m_thread;
    ArtworkLookupWorker* m_worker;  // lives on m_thread, deleted when it finishes
};
