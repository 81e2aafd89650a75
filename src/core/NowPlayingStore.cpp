#include "NowPlayingStore.h"

#include "CoreLogging.h"
#include "MenuBarTitle.h"
#include "Platform.h"
#include "Resources.h"
#include "TidalIdentity.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int tickIntervalMs = 1000;

}  // namespace

NowPlayingStore::NowPlayingStore(QObject* parent)
    : NowPlayingStore(Options{}, parent)
{
}

NowPlayingStore::NowPlayingStore(const Options& options, QObject* parent)
    : QObject(parent)
    , m_tick(NowPlaying::currentTime())
{
    start(options);
}

NowPlayingStore::~NowPlayingStore() = default;

void NowPlayingStore::start(const Options& options)
{
    m_artworkProvider = std::make_unique<ArtworkProvider>(
        ArtworkProvider::Options{.catalogueUrl = options.catalogueUrl, .searchPace = options.searchPace});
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

void NowPlayingStore::setArtworkDisplaySide(int points)
{
    m_artworkProvider->setDisplaySide(points);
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
    // `this` is only the context of the queued calls: Qt drops a call if the store is gone
    // by then. The adapter client and the decoder, owned by the store, stop calling before
    // that.
    // The record goes first; the embedded cover is handed to the decoder, once per track,
    // though every payload may carry it, and follows the record when decoded.
    return [this, generation = m_intakeGeneration](const Payload& payload) {
        NowPlaying record = NowPlaying::from(payload);
        const QString trackKey = record.trackKey();
        const bool tidalTrack = record.isTidal() && record.hasTrack();
        QMetaObject::invokeMethod(
            this,
            [this, generation, record = std::move(record)] {
                if (generation == m_intakeGeneration)
                    apply(record);
            },
            Qt::QueuedConnection);
        if (!tidalTrack) {
            m_artworkDecoder->forget();
            return;
        }
        if (const std::optional<std::string_view> artworkText = artworkData(payload)) {
            m_artworkDecoder->request(trackKey, *artworkText, [this, generation, trackKey](QImage artwork) {
                QMetaObject::invokeMethod(
                    this,
                    [this, generation, trackKey, artwork = std::move(artwork)]() mutable {
                        if (generation == m_intakeGeneration)
                            applyEmbeddedArtwork(trackKey, std::move(artwork));
                    },
                    Qt::QueuedConnection);
            });
        }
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
        loadHighResArtwork(record);
    }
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
    // The answer comes back through the store's event queue: it is dropped if the
    // store is gone, and the provider, owned by the store, stops before that.
    m_artworkProvider->highResArtwork(
        record, this, [this, key = record.trackKey(), generation = m_intakeGeneration](std::optional<QImage> image) {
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

std::optional<QString> NowPlayingStore::menuBarTitle() const
{
    return ::menuBarTitle(m_now);
}

void NowPlayingStore::togglePlayPause()
{
    control(AdapterClient::Command::togglePlayPause, TidalControl::Command::playPause);
}

void NowPlayingStore::next()
{
    control(AdapterClient::Command::nextTrack, TidalControl::Command::next);
}

void NowPlayingStore::previous()
{
    control(AdapterClient::Command::previousTrack, TidalControl::Command::previous);
}

void NowPlayingStore::toggleShuffle()
{
    control(AdapterClient::Command::toggleShuffle, TidalControl::Command::shuffle);
}

void NowPlayingStore::toggleRepeat()
{
    control(AdapterClient::Command::toggleRepeat, TidalControl::Command::repeatMode);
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
    TidalControl::seek(position, m_now.contentItemIdentifier.value_or(QString()));
}

void NowPlayingStore::changeVolume(double step)
{
    m_volumeChanges.change(step);
}

void NowPlayingStore::control(AdapterClient::Command adapterCommand, TidalControl::Command menuCommand)
{
    if (m_pressBursts.continues(menuCommand, PressBursts::Clock::now()))
        return;
    // Play with no TIDAL to play in starts it, as "Open TIDAL" does.
    if (menuCommand == TidalControl::Command::playPause && m_activeBundleID != TidalIdentity::bundleIdentifier
        && !tidalRuns()) {
        openTidal();
        return;
    }
    // The adapter addresses the player its last line named, so it is used only while that
    // is TIDAL; TidalControl reaches TIDAL whatever plays. Never both.
    if (m_activeBundleID == TidalIdentity::bundleIdentifier) {
        qCDebug(vellumCore, "%s: through the adapter (TIDAL is current)",
            qUtf8Printable(TidalControl::titles(menuCommand).join(u'/')));
        if (m_adapter)
            m_adapter->send(adapterCommand);
        return;
    }
    qCDebug(vellumCore, "%s: to TIDAL's own player or menu (TIDAL is not current)",
        qUtf8Printable(TidalControl::titles(menuCommand).join(u'/')));
    TidalControl::perform(menuCommand);
}

bool NowPlayingStore::tidalRuns() const
{
    return !Platform::workspace()->runningApplications(TidalIdentity::bundleIdentifier).isEmpty();
}

void NowPlayingStore::openTidal()
{
    Workspace& workspace = *Platform::workspace();
    if (tidalRuns() && workspace.bringForward(TidalIdentity::bundleIdentifier))
        return;
    if (const std::optional<QString> location = workspace.applicationLocation(TidalIdentity::bundleIdentifier))
        workspace.openApplication(*location);
    else
        workspace.openUrl(QUrl(TidalIdentity::webPlayerAddress));
}

bool NowPlayingStore::offersBackgroundControls() const
{
    return TidalControl::needsConsent();
}

void NowPlayingStore::enableBackgroundControls()
{
    TidalControl::requestConsent();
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
