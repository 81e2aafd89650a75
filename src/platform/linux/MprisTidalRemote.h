#pragma once

#include "TidalRemote.h"

#include <QDBusConnection>

#include <memory>

class MprisApplications;

// TIDAL's own media-player interface: ready while a player the identity table recognises
// as TIDAL is on the session bus, and needs no consent. Play/pause, next and previous are
// the player's methods; shuffle and repeat flip the player's current Shuffle and
// LoopStatus, and do nothing on a player without them; a seek sets the position in the
// track the player names (SetPosition), on a player that says it can seek; a volume change
// moves the player's Volume from what it is.
class MprisTidalRemote final : public TidalRemote {
public:
    MprisTidalRemote(QDBusConnection sessionBus, std::shared_ptr<const MprisApplications> players);

    Readiness readiness() const override;
    void requestConsent() override {}
    std::function<void()> press(const Press& press) override;
    std::function<void()> seek(const Seek& seek) override;
    std::function<void()> changeVolume(const VolumeChange& change) override;

private:
    QDBusConnection m_bus;
    std::shared_ptr<const MprisApplications> m_players;
};
