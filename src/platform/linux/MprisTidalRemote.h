#pragma once

#include "TidalRemote.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

class MprisApplications;

// TIDAL's own media-player interface: ready while a player the identity table recognises
// as TIDAL is on the session bus, and needs no consent. Play/pause, next and previous are
// the player's methods; shuffle and repeat flip the player's current Shuffle and
// LoopStatus, and do nothing on a player without them; a seek sets the position in the
// track the player names (SetPosition), on a player that says it can seek; a volume change
// moves the player's Volume from what it is.
//
// Every call is asynchronous, on the main thread: the player's properties are read (each
// call bounded by MprisNames::callTimeoutMs), then the command's call is sent. A player
// that does not answer in time gets nothing.
class MprisTidalRemote final : public TidalRemote {
public:
    MprisTidalRemote(QDBusConnection sessionBus, std::shared_ptr<const MprisApplications> players);
    ~MprisTidalRemote() override;

    Readiness readiness() const override;
    void requestConsent() override {}
    void press(const Press& press) override;
    bool seek(const Seek& seek) override;
    bool changeVolume(const VolumeChange& change, std::function<void()> ended) override;

private:
    // The call `make` builds from the player's properties, read just now; then `ended`
    // (when given) once that call is answered, or at once when the read failed or `make`
    // builds none.
    using MakeCall = std::function<std::optional<QDBusMessage>(const QString& busName, const QVariantMap& properties)>;
    bool callWithProperties(MakeCall make, std::function<void()> ended = {});
    // Sends `message` and calls `ended` (when given) once it is answered or timed out.
    void send(const QDBusMessage& message, std::function<void()> ended);

    QDBusConnection m_bus;
    std::shared_ptr<const MprisApplications> m_players;
    // The context of the answers on their way: none arrives after the remote is gone.
    std::unique_ptr<QObject> m_answers = std::make_unique<QObject>();
};
