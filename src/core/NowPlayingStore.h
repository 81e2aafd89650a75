#pragma once

#include "AdapterClient.h"
#include "ArtworkProvider.h"
#include "EmbeddedArtworkDecoder.h"
#include "NowPlaying.h"
#include "PressBursts.h"
#include "TidalControl.h"
#include "VolumeChanges.h"

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QTimer>

#include <memory>
#include <optional>

// The player state of the whole application, confined to the main thread: the current
// TIDAL record, the cover image to show and a clock tick once a second. Follows the
// adapter's stream from construction on, and sends playback commands to TIDAL.
//
// Every property has its own change signal, plus `changed()` for any of them; each is
// emitted after the new value is stored, on every assignment, equal values included.
class NowPlayingStore : public QObject {
    Q_OBJECT

public:
    struct Options {
        QString adapterDirectory;  // where the adapter lives; empty: the application's own
        QString perl = QString::fromLatin1(AdapterClient::perlPath);
        QString catalogueUrl = ArtworkProvider::catalogueUrlFromEnvironment();  // where large covers are searched
        TokenBucket::Rate searchPace = ArtworkProvider::cataloguePace;          // how often
        QString networkModule;  // what they are looked up with; empty: the application's own
    };

    // Starts the adapter's stream and the tick at once. Commands that do not go through the
    // adapter reach TIDAL through `tidal`, which the caller keeps while the store lives;
    // without it, only through the adapter (a store on no desktop).
    NowPlayingStore(TidalControl& tidal, const Options& options, QObject* parent = nullptr);
    explicit NowPlayingStore(QObject* parent = nullptr);
    explicit NowPlayingStore(const Options& options, QObject* parent = nullptr);
    ~NowPlayingStore() override;

    const NowPlaying& now() const { return m_now; }
    const std::optional<QImage>& artwork() const { return m_artwork; }
    double tick() const { return m_tick; }  // seconds since the epoch
    std::optional<QString> menuBarTitle(bool withArtist = true) const;

    // The bundle identifier of the latest record received, from whichever application;
    // it decides which way a command goes.
    const std::optional<QString>& activeBundleID() const { return m_activeBundleID; }
    // The adapter client; none when the adapter is missing, and after previewInject().
    AdapterClient* adapter() const { return m_adapter.get(); }
    // The large-cover lookup, made with the store and never replaced.
    ArtworkProvider& artworkProvider() const { return *m_artworkProvider; }
    // The decoder of the covers payloads carry, made with the store and never replaced.
    const EmbeddedArtworkDecoder& artworkDecoder() const { return *m_artworkDecoder; }
    // The side, in points, of the square covers are shown in, and the largest device pixel
    // ratio of the screens: covers found and covers carried by payloads are decoded at that
    // size from then on.
    void setArtworkDisplaySide(int points, qreal pixelRatio);

    // Playback commands, each sent one way only: to the adapter while TIDAL is the
    // desktop's now-playing application, else through TidalControl (TIDAL's own player or
    // its "Playback" menu). A burst of presses of one command is one press (PressBursts).
    // Play with no TIDAL running opens TIDAL.
    void control(PlayerCommand command);
    void togglePlayPause() { control(PlayerCommand::playPause); }
    void next() { control(PlayerCommand::next); }
    void previous() { control(PlayerCommand::previous); }
    void toggleShuffle() { control(PlayerCommand::shuffle); }
    void toggleRepeat() { control(PlayerCommand::repeat); }
    // Moves TIDAL to `position` seconds into the track shown (clamped to it), when its
    // record says it can be moved; by the same ways as the commands.
    void seek(double position);
    // Changes TIDAL's volume by `step` (of the range 0 to 1), through TIDAL's own player
    // whatever plays: the desktop's current player may be another. One change is on its way
    // at a time; the steps asked for meanwhile go with the next.
    void changeVolume(double step);

    // Starts or stops the once-a-second tick. It runs from the start; the shell stops it
    // while nothing shows the time, so that an idle Vellum does not wake at all. Starting
    // it again ticks at once.
    void setTicking(bool ticking);

    // Brings TIDAL forward: a running TIDAL's window is raised; otherwise TIDAL is
    // launched, the first installed TIDAL client, else the web player in the default browser.
    void openTidal();
    // Whether a TIDAL app is running (as far as the desktop knows).
    bool tidalRuns() const;

    // Whether the user could let commands reach TIDAL while another player is current by
    // turning the session's accessibility on ("Enable Background Controls…"): only when no
    // way reaches TIDAL already. Never prompts.
    bool offersBackgroundControls() const;
    void enableBackgroundControls();

    // Whether large covers are looked up in the online catalogue (on from the start); off,
    // only the player's own cover shows, from its record or its own address.
    void setCatalogueLookup(bool on);
    // Whether large covers are wanted (from the start): without, no lookup starts (one
    // under way goes on), so that the network half is never loaded (ArtworkProvider), and
    // only the covers records carry show. Wanted again, the current track's is looked up
    // at once.
    void setLargeCoversWanted(bool wanted);
    // Starts the adapter's stream again at once, so that it follows TIDAL by the identity
    // table the settings file holds now; until it tells TIDAL's state, the store is idle.
    void restartAdapterStream();

    // Freezes the store in a given state, for design previews: the adapter is stopped
    // and dropped, the tick cancelled, and payloads still on their way are ignored.
    void previewInject(const NowPlaying& record, std::optional<QImage> artwork);

    // The callback the store gives its adapter client: decodes a payload on the calling
    // thread and queues its record, with its embedded cover, to the store's thread, where
    // the cover goes to the decoder and follows. Callable from any thread while the store
    // exists.
    AdapterClient::PayloadHandler payloadHandler();

signals:
    void nowChanged(const NowPlaying& now);
    void artworkChanged(const std::optional<QImage>& artwork);
    void tickChanged(double tick);
    void changed();

private:
    void start(const Options& options);
    void apply(const NowPlaying& record);
    // Hands the record's embedded cover to the decoder; the decoder forgets the track
    // shown once a record is of no TIDAL track.
    void decodeEmbeddedArtwork(const NowPlaying& record, const std::optional<QByteArray>& artworkText);
    void applyEmbeddedArtwork(const QString& trackKey, QImage artwork);
    // Asks the provider for the record's large cover; it is shown if the record's track
    // is still the current one when the answer comes.
    void loadHighResArtwork(const NowPlaying& record);

    void setNow(const NowPlaying& now);
    void setArtwork(std::optional<QImage> artwork);
    void setTick(double tick);

    NowPlaying m_now = NowPlaying::idle;
    std::optional<QImage> m_artwork;
    double m_tick;
    // The store's own when it was given none: no desktop, so no way to TIDAL but the adapter.
    std::unique_ptr<TidalControl> m_ownTidal;
    TidalControl& m_tidal;
    bool m_largeCoversWanted = true;
    std::optional<QString> m_activeBundleID;
    std::unique_ptr<EmbeddedArtworkDecoder> m_artworkDecoder = std::make_unique<EmbeddedArtworkDecoder>();
    std::unique_ptr<AdapterClient> m_adapter;
    // Destroyed, like the decoder, before the store's QObject part: no answer outlives the store.
    std::unique_ptr<ArtworkProvider> m_artworkProvider;
    QTimer* m_tickTimer = nullptr;  // a child of the store
    PressBursts m_pressBursts;
    VolumeChanges m_volumeChanges{
        [this](double step, std::function<void()> ended) { return m_tidal.changeVolume(step, std::move(ended)); }};
    // Bumped when the adapter is dropped; queued records of an older intake are ignored.
    quint64 m_intakeGeneration = 0;
};
