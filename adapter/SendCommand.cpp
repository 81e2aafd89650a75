#include "SendCommand.h"

#include "MprisNames.h"
#include "PlayerCommand.h"
#include "PlayerProperties.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDateTime>

#include <optional>

namespace {

std::optional<PlayerState> readPlayer(QDBusConnection& bus, const QString& busName)
{
    const std::optional<QVariantMap> properties = readPlayerProperties(bus, busName);
    if (!properties)
        return std::nullopt;
    PlayerState state;
    state.busName = busName;
    applyPlayerProperties(state, *properties, QDateTime::currentMSecsSinceEpoch());
    return state;
}

// A playing player, else a paused one, in the bus's order.
std::optional<PlayerState> choosePlayer(QDBusConnection& bus)
{
    const QDBusReply<QStringList> names = bus.interface()->registeredServiceNames();
    if (!names.isValid())
        return std::nullopt;
    std::optional<PlayerState> paused;
    for (const QString& name : names.value()) {
        if (!MprisNames::isPlayerBusName(name))
            continue;
        std::optional<PlayerState> state = readPlayer(bus, name);
        if (!state)
            continue;
        if (state->isPlaying())
            return state;
        if (!paused && state->playbackStatus == QLatin1String("Paused"))
            paused = state;
    }
    return paused;
}

}  // namespace

int sendCommand(QDBusConnection bus, const QString& argument)
{
    const std::optional<PlayerCommand> command = playerCommand(argument);
    if (!command)
        return 0;
    const QDBusReply<bool> streamRuns = bus.interface()->isServiceRegistered(MprisNames::adapterService);
    if (streamRuns.isValid() && streamRuns.value()) {
        QDBusMessage forward = QDBusMessage::createMethodCall(MprisNames::adapterService, MprisNames::adapterPath,
                                                              MprisNames::adapterInterface, QStringLiteral("Send"));
        forward << int(*command);
        bus.call(forward, QDBus::Block, MprisNames::callTimeoutMs);
        return 0;
    }
    if (const std::optional<PlayerState> player = choosePlayer(bus)) {
        if (const std::optional<QDBusMessage> message = commandMessage(*command, player->busName, player->settings))
            bus.call(*message, QDBus::Block, MprisNames::callTimeoutMs);
    }
    return 0;
}
