#pragma once

#include "NowPlaying.h"

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QSize>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;
class QThread;

// Finds the large version of a track's cover in the music catalogue: searches for the
// album, then the song, takes the first result whose names match the record loosely,
// and downloads its artwork at 1600 pixels. When the catalogue has none, the cover at the
// player's own address (the record's artworkURL) is downloaded under the same rules.
// Found covers are cached for the provider's whole life. Every failure is silent and
// yields no image.
//
// The provider lives on a thread of its own, where its cache and its network manager
// are confined; lookups run there one step at a time, interleaving while they wait for
// the network, so a slow lookup never holds up another.
class ArtworkProvider : public QObject {
    Q_OBJECT

public:
    static const QString defaultCatalogueUrl;
    // The catalogue's base address: $VELLUM_CATALOGUE_URL when set, else the default.
    static QString catalogueUrlFromEnvironment();

    struct Options {
        QString catalogueUrl = catalogueUrlFromEnvironment();
        // How long a request may go without receiving anything before it fails.
        std::chrono::milliseconds requestTimeout = std::chrono::seconds(10);
    };

    // A search answer larger than this, or an image larger than that, is a failure.
    static constexpr qint64 maxResponseBytes = 4 * 1024 * 1024;
    static constexpr qint64 maxImageBytes = 32 * 1024 * 1024;

    using Answer = std::function<void(std::optional<QImage>)>;

    ArtworkProvider();
    explicit ArtworkProvider(Options options);
    // Stops the provider's thread; lookups still running end unanswered. Must run on the
    // thread that made the provider.
    ~ArtworkProvider() override;

    // Looks up the record's large cover and calls `answer` with it, or with none, on
    // `receiver`'s thread. Callable from any thread. The receiver must outlive the
    // provider (its owner usually); the answer is dropped if the receiver is gone first.
    void highResArtwork(const NowPlaying& record, QObject* receiver, Answer answer);

private:
    struct Lookup;
    using Deliver = std::function<void(std::optional<QImage>)>;
    using Body = std::function<void(std::optional<QByteArray>)>;

    // A cover as downloaded: the encoded bytes (a tenth of the decoded size or less) and
    // the size they decode to.
    struct CachedArtwork {
        QByteArray encoded;
        QSize size;
    };

    void lookup(const NowPlaying& record, Deliver deliver);
    bool deliverCached(const QString& key, const Deliver& deliver) const;
    // The cover at the player's own address, for a track the catalogue has none for.
    void playerArtwork(const std::shared_ptr<Lookup>& lookup);
    void search(const std::shared_ptr<Lookup>& lookup, std::size_t queryIndex);
    void download(const std::shared_ptr<Lookup>& lookup, const QUrl& url);
    void get(const QUrl& url, qint64 maxBytes, Body done);
    QNetworkAccessManager* session();

    const Options m_options;
    std::unique_ptr<QThread> m_thread;
    // Confined to the provider's thread:
    QNetworkAccessManager* m_session = nullptr;  // made on first use, a child of the provider
    QHash<QString, CachedArtwork> m_cache;       // never emptied
    bool m_stopping = false;
};
