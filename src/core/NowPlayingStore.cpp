#include "NowPlayingStore.h"

#include "CoreLogging.h"
#include "MenuBarTitle.h"
#include "Resources.h"
#include "TidalIdentity.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

constexpr int tickIntervalMs = 1000;

}  // namespace

NowPlayingStore::NowPlayingStore(TidalControl& tidal, const Options& options, QObject* parent)
    : QObject(parent)
    , m_tick(NowPlaying::currentTime())
    , m_tidal(tidal)
{
    start(options);
}

NowPlayingStore::NowPlayingStore(QObject* parent)
    : NowPlayingStore(Options{}, parent)
{
}

NowPlayingStore::NowPlayingStore(const Options& options, QObject* parent)
    : QObject(parent)
    , m_tick(NowPlaying::currentTime())
    , m_ownTidal(std::make_unique<TidalControl>(nullptr, TidalRemotes{}))
    , m_tidal(*m_ownTidal)
{
    start(options);
}

NowPlayingStore::~NowPlayingStore() = default;

void NowPlayingStore::start(const Options& options)
{
    m_artworkProvider = std::make_unique<ArtworkProvider>(ArtworkProvider::Options{.catalogueUrl = options.catalogueUrl,
        .searchPace = options.searchPace,
        .networkModule = options.networkModule});
    const QString adapter = options.adapterDirectory.isEmpty() ? adapterDirectory() : options.adapterDirectory;
    m_adapter = AdapterClient::create(payloadHandler(), adapter, options.perl);
    if (m_adapter)
        m_adapter->startStream();

    m_tickTimer = new QTimer(this);
    m_tickTimer->setTimerType(Qt::CoarseTimer);  // lets the system group the wake-up with others
    m_tickTimer->setInterval(tickIntervalMs);
    connect(m_tickTimer, &QTimer::timeout, this, [this] { setTick(NowPlaying::currentTime()); });
    m_tickTimer->start();
}

void NowPlayingStore::setArtworkDisplaySide(int points, qreal pixelRatio)
{
    m_artworkProvider->setDisplaySide(points, pixelRatio);
    m_artworkDecoder->setDisplayEdge(m_artworkProvider->displayEdge());
}

void NowPlayingStore::setTicking(bool ticking)
{
    if (!m_tickTimer || ticking == m_tickTimer->isActive())
        return;
    if (!ticking) {
        m_tickTimer->stop();
        return;
    }
    setTick(NowPlaying::currentTime());
    m_tickTimer->start();
}

AdapterClient::PayloadHandler NowPlayingStore::payloadHandler()
{
    // `this` is only the context of the queued call: Qt drops a call if the store is gone
    // by then. The adapter client, owned by the store, stops calling before that.
    // A TIDAL track's embedded cover crosses with its record, copied out of the line (the
    // payload's text lives only as long as the line); the store hands it to the decoder.
    return [this, generation = m_intakeGeneration](const Payload& payload) {
        NowPlaying record = NowPlaying::from(payload);
        std::optional<QByteArray> artworkText;
        if (record.isTidal() && record.hasTrack()) {
            if (const std::optional<std::string_view> text = artworkData(payload))
                artworkText = QByteArray(text->data(), qsizetype(text->size()));
        }
        QMetaObject::invokeMethod(
            this,
            [this, generation, record = std::move(record), artworkText = std::move(artworkText)] {
                if (generation != m_intakeGeneration)
                    return;
                apply(record);
                decodeEmbeddedArtwork(record, artworkText);
            },
            Qt::QueuedConnection);
    };
}

void NowPlayingStore::apply(const NowPlaying& record)
{
    m_activeBundleID = record.bundleIdentifier;
    if (!record.isTidal())
        return;

    const bool sameTrack = record.trackKey() == m_now.trackKey();
    setNow(record);

    if (!record.hasTrack()) {
        m_artworkProvider->endLookup();
        setArtwork(std::nullopt);
        return;
    }
    if (!sameTrack) {
        setArtwork(std::nullopt);
        if (m_largeCoversWanted)
            loadHighResArtwork(record);
    }
}

void NowPlayingStore::decodeEmbeddedArtwork(const NowPlaying& record, const std::optional<QByteArray>& artworkText)
{
    // Once per track, though every payload may carry the cover; it follows the record.
    if (!record.isTidal() || !record.hasTrack()) {
        m_artworkDecoder->forget();
        return;
    }
    if (!artworkText)
        return;
    m_artworkDecoder->request(record.trackKey(), *artworkText,
        [this, trackKey = record.trackKey(), generation = m_intakeGeneration](QImage artwork) {
            if (generation == m_intakeGeneration)
                applyEmbeddedArtwork(trackKey, std::move(artwork));
        });
}

void NowPlayingStore::applyEmbeddedArtwork(const QString& trackKey, QImage artwork)
{
    // Only for the track still shown, and never over a cover already there (the large one
    // may have come first).
    if (m_now.hasTrack() && m_now.trackKey() == trackKey && !m_artwork)
        setArtwork(std::move(artwork));
}

void NowPlayingStore::loadHighResArtwork(const NowPlaying& record)
{
    // The answer comes back on this thread, from the provider, which the store owns:
    // none comes once the store is gone.
    m_artworkProvider->highResArtwork(record, this,
        [this, key = record.trackKey(), generation = m_intakeGeneration](std::optional<QImage> image) {
            if (generation != m_intakeGeneration || key != m_now.trackKey())
                return;  // a track no longer shown
            if (!image) {
                qCDebug(vellumCore, "cover lookup: none found; the panel keeps the player's cover, if any");
                return;
            }
            qCDebug(vellumCore, "cover lookup: found, %d × %d pixels", image->width(), image->height());
            setArtwork(std::move(image));
        });
}

std::optional<QString> NowPlayingStore::menuBarTitle(bool withArtist) const
{
    return ::menuBarTitle(m_now, withArtist);
}

void NowPlayingStore::setCatalogueLookup(bool on)
{
    m_artworkProvider->setCatalogueSearch(on);
}

void NowPlayingStore::setLargeCoversWanted(bool wanted)
{
    if (wanted == std::exchange(m_largeCoversWanted, wanted))
        return;
    if (wanted && m_now.isTidal() && m_now.hasTrack())
        loadHighResArtwork(m_now);
}

void NowPlayingStore::restartAdapterStream()
{
    if (!m_adapter)
        return;
    m_adapter->restartStream();
    // The new stream tells TIDAL afresh, by the new table; the player the old one told of
    // may be TIDAL no more, and no line would say so.
    m_artworkProvider->endLookup();
    m_artworkDecoder->forget();
    m_activeBundleID.reset();
    setNow(NowPlaying::idle);
    setArtwork(std::nullopt);
}

void NowPlayingStore::seek(double position)
{
    if (!m_now.isSeekable() || !std::isfinite(position))
        return;
    position = std::clamp(position, 0.0, *m_now.duration);
    if (m_activeBundleID == TidalIdentity::bundleIdentifier) {
        if (m_adapter)
            m_adapter->seek(position, m_now.contentItemIdentifier);
        return;
    }
    m_tidal.seek(position, m_now.contentItemIdentifier.value_or(QString()));
}

void NowPlayingStore::changeVolume(double step)
{
    m_volumeChanges.change(step);
}

void NowPlayingStore::control(PlayerCommand command)
{
    if (m_pressBursts.continues(command, PressBursts::Clock::now()))
        return;
    // Play with no TIDAL to play in starts it, as "Open TIDAL" does.
    if (command == PlayerCommand::playPause && m_activeBundleID != TidalIdentity::bundleIdentifier && !tidalRuns()) {
        openTidal();
        return;
    }
    // The adapter addresses the player its last line named, so it is used only while that
    // is TIDAL; TidalControl reaches TIDAL whatever plays. Never both.
    if (m_activeBundleID == TidalIdentity::bundleIdentifier) {
        qCDebug(vellumCore, "%s: through the adapter (TIDAL is current)",
            qUtf8Printable(TidalControl::titles(command).join(u'/')));
        if (m_adapter)
            m_adapter->send(command);
        return;
    }
    qCDebug(vellumCore, "%s: to TIDAL's own player or menu (TIDAL is not current)",
        qUtf8Printable(TidalControl::titles(command).join(u'/')));
    m_tidal.perform(command);
}

bool NowPlayingStore::tidalRuns() const
{
    return !m_tidal.workspace().runningApplications(TidalIdentity::bundleIdentifier).isEmpty();
}

void NowPlayingStore::openTidal()
{
    Workspace& workspace = m_tidal.workspace();
    if (tidalRuns() && workspace.bringForward(TidalIdentity::bundleIdentifier))
        return;
    if (const std::optional<QString> location = workspace.applicationLocation(TidalIdentity::bundleIdentifier))
        workspace.openApplication(*location);
    else
        workspace.openUrl(QUrl(TidalIdentity::webPlayerAddress));
}

bool NowPlayingStore::offersBackgroundControls() const
{
    return m_tidal.needsConsent();
}

void NowPlayingStore::enableBackgroundControls()
{
    m_tidal.requestConsent();
}

void NowPlayingStore::previewInject(const NowPlaying& record, std::optional<QImage> artwork)
{
    if (m_adapter)
        m_adapter->stop();
    m_adapter.reset();
    ++m_intakeGeneration;
    delete m_tickTimer;
    m_tickTimer = nullptr;
    setNow(record);
    setArtwork(std::move(artwork));
}

void NowPlayingStore::setNow(const NowPlaying& now)
{
    m_now = now;
    emit nowChanged(m_now);
    emit changed();
}

void NowPlayingStore::setArtwork(std::optional<QImage> artwork)
{
    m_artwork = std::move(artwork);
    emit artworkChanged(m_artwork);
    emit changed();
}

void NowPlayingStore::setTick(double tick)
{
    m_tick = tick;
    emit tickChanged(m_tick);
    emit changed();
}
