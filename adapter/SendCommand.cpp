#include "SendCommand.h"

#include "AdapterCommandNumbers.h"
#include "LastPlayed.h"
#include "MprisNames.h"
#include "PlayerCalls.h"
#include "PlayerProperties.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDateTime>

#include <functional>
#include <optional>
#include <sys/stat.h>

namespace {

bool isSameFile(const char* path, const char* otherPath)
{
    struct stat file {};
    struct stat other {};
    return ::stat(path, &file) == 0 && ::stat(otherPath, &other) == 0 && file.st_dev == other.st_dev
        && file.st_ino == other.st_ino;
}

// The connection holding the command name when it is a stream of this very program (its
// unique name, which the command then goes to, so that it cannot reach whoever takes the
// name next). The holder's parent says nothing (a stream may have outlived the Vellum that
// started it, or been started by hand); the program file is what a stream and `send` share.
std::optional<QString> streamHoldingTheName(QDBusConnection& bus)
{
    const QDBusReply<QString> owner = bus.interface()->serviceOwner(MprisNames::adapterService);
    if (!owner.isValid())
        return std::nullopt;  // nobody holds it
    const QDBusReply<uint> pid = bus.interface()->servicePid(owner.value());
    if (!pid.isValid())
        return std::nullopt;
    const QByteArray ownerProgram = "/proc/" + QByteArray::number(pid.value()) + "/exe";
    if (!isSameFile("/proc/self/exe", ownerProgram.constData()))
        return std::nullopt;
    return owner.value();
}

std::optional<PlayerState> readPlayer(QDBusConnection& bus, const QString& busName)
{
    const std::optional<QVariantMap> properties = readPlayerProperties(bus, busName);
    if (!properties)
        return std::nullopt;
    PlayerState state;
    state.busName = busName;
    applyPlayerProperties(state, *properties, QDateTime::currentMSecsSinceEpoch());
    QDBusMessage rootRequest = QDBusMessage::createMethodCall(busName, MprisNames::objectPath,
        MprisNames::propertiesInterface, QStringLiteral("GetAll"));
    rootRequest << MprisNames::rootInterface;
    const QDBusReply<QVariantMap> root = bus.call(rootRequest, QDBus::Block, MprisNames::callTimeoutMs);
    if (root.isValid())
        applyRootProperties(state, root.value());
    return state;
}

// TIDAL's player whatever it does, else another player that plays or has played; among
// them, the one the user last played. That is LastPlayed's rule, applied with what a
// one-shot run knows: no history, only each player's status now. As in the rule, a playing
// player goes before every one that is not; a paused one has played, a stopped one may
// never have; when the players of one status started or stopped, nothing here tells, so
// among them the bus's order decides (the first goes).
std::optional<PlayerState> choosePlayer(QDBusConnection& bus, const TidalIdentities& tidal)
{
    const QDBusReply<QStringList> names = bus.interface()->registeredServiceNames();
    if (!names.isValid())
        return std::nullopt;
    struct Candidate {
        PlayerState state;
        bool isTidal = false;
        LastPlayed::Standing standing;
    };
    const auto goesBefore = [](const Candidate& candidate, const Candidate& other) {
        if (candidate.isTidal != other.isTidal)
            return candidate.isTidal;
        return LastPlayed::ranksAbove(candidate.standing, other.standing);
    };
    std::optional<Candidate> best;
    for (const QString& name : names.value()) {
        if (!MprisNames::isPlayerBusName(name))
            continue;
        std::optional<PlayerState> state = readPlayer(bus, name);
        if (!state)
            continue;
        Candidate candidate{*state, tidal.matchesPlayer(state->desktopEntry, state->busName),
            LastPlayed::withoutHistory(state->playbackStatus)};
        if (!candidate.isTidal && !candidate.standing.hasPlayed)
            continue;  // another player that is stopped takes nothing
        if (!best || goesBefore(candidate, *best))
            best = std::move(candidate);
    }
    return best ? std::optional(std::move(best->state)) : std::nullopt;
}

// Hands the call to the running stream when there is one (it knows which player Vellum
// means), else makes the call `onPlayer` builds for the player chosen here.
void deliver(QDBusConnection& bus, const IdentityTable& tidal, const QString& streamMethod,
    const QVariantList& streamArguments, const std::function<std::optional<QDBusMessage>(const PlayerState&)>& onPlayer)
{
    if (const std::optional<QString> stream = streamHoldingTheName(bus)) {
        QDBusMessage forward = QDBusMessage::createMethodCall(*stream, MprisNames::adapterPath,
            MprisNames::adapterInterface, streamMethod);
        forward.setArguments(streamArguments);
        bus.call(forward, QDBus::Block, MprisNames::callTimeoutMs);
        return;
    }
    if (const std::optional<PlayerState> player = choosePlayer(bus, tidal())) {
        if (const std::optional<QDBusMessage> message = onPlayer(*player))
            bus.call(*message, QDBus::Block, MprisNames::callTimeoutMs);
    }
}

}  // namespace

int sendCommand(QDBusConnection bus, const QString& argument, const IdentityTable& tidal)
{
    const std::optional<PlayerCommand> command = AdapterCommandNumbers::command(argument);
    if (!command)
        return 0;
    deliver(bus, tidal, QStringLiteral("Send"), {AdapterCommandNumbers::number(*command)},
        [&](const PlayerState& player) { return commandMessage(*command, player.busName, player.settings); });
    return 0;
}

int seekCommand(QDBusConnection bus, const SeekRequest& request, const IdentityTable& tidal)
{
    deliver(bus, tidal, QStringLiteral("Seek"), {request.position, request.trackId},
        [&](const PlayerState& player) -> std::optional<QDBusMessage> {
            // Read anew: the choice read the player a moment ago, but its position moves.
            const std::optional<QVariantMap> properties = readPlayerProperties(bus, player.busName);
            if (!properties)
                return std::nullopt;
            return seekMessage(request, player.busName, *properties);
        });
    return 0;
}
