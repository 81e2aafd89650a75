#include "MprisTidalRemote.h"

#include "MprisApplications.h"
#include "MprisNames.h"
#include "PlayerCalls.h"


namespace {

PlayerCommand playerCommandFor(TidalRemote::Command command)
{
    switch (command) {
    case TidalRemote::Command::playPause: return PlayerCommand::playPause;
    case TidalRemote::Command::next: return PlayerCommand::next;
    case TidalRemote::Command::previous: return PlayerCommand::previous;
    case TidalRemote::Command::shuffle: return PlayerCommand::shuffle;
    case TidalRemote::Command::repeatMode: return PlayerCommand::repeat;
    }
    return PlayerCommand::playPause;
}

// The player's settings now, read whole: some players answer a Get of a property they
// lack with a made-up value. None when the player does not answer in time.
std::optional<PlayerSettings> readSettings(QDBusConnection& bus, const QString& busName)
{
    const std::optional<QVariantMap> properties = readPlayerProperties(bus, busName);
    if (!properties)
        return std::nullopt;
    PlayerSettings settings;
    readPlayerSettings(settings, *properties);
    return settings;
}

}  // namespace

MprisTidalRemote::MprisTidalRemote(QDBusConnection sessionBus, std::shared_ptr<const MprisApplications> players)
    : m_bus(std::move(sessionBus))
    , m_players(std::move(players))
{
}

TidalRemote::Readiness MprisTidalRemote::readiness() const
{
    return m_players && m_players->tidalPlayer() ? Readiness::ready : Readiness::unavailable;
}

std::function<void()> MprisTidalRemote::press(const Press& press)
{
    const std::optional<QString> player = m_players ? m_players->tidalPlayer() : std::nullopt;
    if (!player)
        return {};
    return [bus = m_bus, busName = *player, command = playerCommandFor(press.command)]() mutable {
        PlayerSettings settings;
        if (flipsASetting(command)) {
            const std::optional<PlayerSettings> now = readSettings(bus, busName);
            if (!now)
                return;
            settings = *now;
        }
        if (const std::optional<QDBusMessage> message = commandMessage(command, busName, settings))
            bus.call(*message, QDBus::Block, MprisNames::callTimeoutMs);
    };
}

std::function<void()> MprisTidalRemote::seek(const Seek& seek)
{
    const std::optional<QString> player = m_players ? m_players->tidalPlayer() : std::nullopt;
    if (!player)
        return {};
    return [bus = m_bus, busName = *player, request = SeekRequest{seek.position, seek.trackId}]() mutable {
        // The track and position now, not as the record had them.
        const std::optional<QVariantMap> properties = readPlayerProperties(bus, busName);
        if (!properties)
            return;
        if (const std::optional<QDBusMessage> message = seekMessage(request, busName, *properties))
            bus.call(*message, QDBus::Block, MprisNames::callTimeoutMs);
    };
}

std::function<void()> MprisTidalRemote::changeVolume(const VolumeChange& change)
{
    const std::optional<QString> player = m_players ? m_players->tidalPlayer() : std::nullopt;
    if (!player)
        return {};
    // From the volume the last change left: the store's VolumeChanges starts a change only
    // once the last one is over.
    return [bus = m_bus, busName = *player, step = change.step]() mutable {
        const std::optional<QVariantMap> properties = readPlayerProperties(bus, busName);
        if (!properties)
            return;
        if (const std::optional<QDBusMessage> message = volumeMessage(step, busName, *properties))
            bus.call(*message, QDBus::Block, MprisNames::callTimeoutMs);
    };
}
