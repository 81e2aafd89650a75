/*
 * Keeps one entry for each media player on the session bus, found by the first listing or by a
 * change of owner, and fills it in from four asynchronous calls. Each answer looks its entry up
 * again by bus name and owner, so an answer for a player that has left or changed hands is
 * dropped. Until the four answers are in, a player is missing from players() and does not count as
 * TIDAL. Changes of playback go to LastPlayed, which picks among several TIDAL players.
 */
#include "MprisApplications.h"

#include "MprisNames.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

#include <algorithm>

namespace {

using MprisNames::busPath;
using MprisNames::busService;
using MprisNames::callTimeoutMs;

}  // namespace

MprisApplications::MprisApplications(QDBusConnection sessionBus, TidalIdentities identities, QObject* parent)
    : QObject(parent)
    , m_bus(std::move(sessionBus))
    , m_identities(std::move(identities))
{
    m_bus.connect(busService, busPath, busService, QStringLiteral("NameOwnerChanged"), this,
        SLOT(onNameOwnerChanged(QString, QString, QString)));
    // From any sender, told apart by its unique name: a hook on each player's bus name would
    // have Qt ask the bus for the name's owner, and wait for the answer.
    m_bus.connect(QString(), MprisNames::objectPath, MprisNames::propertiesInterface,
        QStringLiteral("PropertiesChanged"), {MprisNames::playerInterface}, QString(), this,
        SLOT(onPropertiesChanged(QString, QVariantMap, QStringList, QDBusMessage)));
    // Listing comes after subscribing, so a player that appears between the two is not missed.
    listNames();
}

void MprisApplications::setIdentities(TidalIdentities identities)
{
    // Players are matched against the identities whenever someone asks, so nothing has to be read
    // again; listeners only need to be told.
    m_identities = std::move(identities);
    emit changed();
}

void MprisApplications::listNames()
{
    const QDBusMessage request =
        QDBusMessage::createMethodCall(busService, busPath, busService, QStringLiteral("ListNames"));
    auto* pending = new QDBusPendingCallWatcher(m_bus.asyncCall(request, callTimeoutMs), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this, [this, pending] {
        pending->deleteLater();
        // Cleared even when the listing failed, or the directory would never count as settled.
        m_listing = false;
        const QDBusPendingReply<QStringList> reply = *pending;
        if (reply.isValid()) {
            // The listing gives names without owners, so these players start with an empty owner
            // and learn their unique name from the first property answer.
            for (const QString& name : reply.value()) {
                // An owner change may have added the name while the listing was under way; adding
                // it again would list the player twice.
                if (MprisNames::isPlayerBusName(name)
                    && std::none_of(m_players.begin(), m_players.end(),
                        [&](const Player& player) { return player.busName == name; }))
                    add(name, {});
            }
        }
        emit changed();
    });
}

void MprisApplications::onNameOwnerChanged(const QString& name, const QString& oldOwner, const QString& newOwner)
{
    if (!MprisNames::isPlayerBusName(name))
        return;
    Q_UNUSED(oldOwner);
    // A new owner is treated as one player leaving and another appearing. Removing the entry also
    // orphans answers still due for the old owner.
    std::erase_if(m_players, [&](const Player& player) { return player.busName == name; });
    m_lastPlayed.left(name);
    if (!newOwner.isEmpty())
        add(name, newOwner);
    emit changed();
}

void MprisApplications::onPropertiesChanged(const QString& interface, const QVariantMap& changedProperties,
    const QStringList& invalidated, const QDBusMessage& message)
{
    static const QString status = QStringLiteral("PlaybackStatus");
    // A player whose unique name is not known yet holds an empty one, which an empty sender would
    // match.
    if (interface != MprisNames::playerInterface || message.service().isEmpty())
        return;
    for (Player& player : m_players) {
        // The loop goes on after a match, since one connection may own several player names.
        if (player.uniqueName != message.service())
            continue;
        // The signal may carry the new status or only say that the old one is invalid, in which
        // case it is asked for. That read passes false because it is not one of the four answers
        // add() waits for.
        if (changedProperties.contains(status))
            playbackIs(player, changedProperties.value(status));
        else if (invalidated.contains(status))
            readPlaybackStatus(player.busName, player.owner, false);
    }
}

// Asks for the player's process, desktop entry and playback status; `owner` tells a later
// answer about an earlier owner of the same name apart (empty: the owner at listing time).
void MprisApplications::add(const QString& busName, const QString& owner)
{
    // The 4 counts the answers asked for below: process, desktop entry, identity and playback
    // status. Each must reach answered() once, whether it succeeded or not, so another request
    // here needs a higher number.
    m_players.push_back({busName, owner, owner, std::nullopt, std::nullopt, std::nullopt, 4});
    m_lastPlayed.appeared(busName);

    QDBusMessage processRequest =
        QDBusMessage::createMethodCall(busService, busPath, busService, QStringLiteral("GetConnectionUnixProcessID"));
    // A known owner is asked about by its unique name, which cannot pass to another process as the
    // bus name can.
    processRequest.setArguments({owner.isEmpty() ? busName : owner});
    auto* process = new QDBusPendingCallWatcher(m_bus.asyncCall(processRequest, callTimeoutMs), this);
    connect(process, &QDBusPendingCallWatcher::finished, this, [this, process, busName, owner] {
        process->deleteLater();
        const QDBusPendingReply<uint> reply = *process;
        // A failed call or a process of 0 leaves the field unset, and the process lists then skip
        // this player.
        if (Player* player = find(busName, owner); player && reply.isValid() && reply.value() > 0)
            player->processIdentifier = int(reply.value());
        answered(busName, owner);
    });

    readName(busName, owner, QStringLiteral("DesktopEntry"), &Player::desktopEntry);
    readName(busName, owner, QStringLiteral("Identity"), &Player::identity);
    readPlaybackStatus(busName, owner, true);
}

// The member pointer says which field to fill, so one body serves both text properties. An error
// or a value that is not a string leaves the field unset but still counts as an answer.
void MprisApplications::readName(const QString& busName, const QString& owner, const QString& property,
    std::optional<QString> Player::*field)
{
    QDBusMessage request = QDBusMessage::createMethodCall(busName, MprisNames::objectPath,
        MprisNames::propertiesInterface, QStringLiteral("Get"));
    request.setArguments({MprisNames::rootInterface, property});
    auto* pending = new QDBusPendingCallWatcher(m_bus.asyncCall(request, callTimeoutMs), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this, [this, pending, busName, owner, field] {
        pending->deleteLater();
        const QDBusPendingReply<QDBusVariant> reply = *pending;
        if (Player* player = find(busName, owner); player && reply.isValid()) {
            // The sender of the reply is the unique name of the connection behind the bus name;
            // once it is kept, the player's signals can be matched to it.
            if (player->uniqueName.isEmpty())
                player->uniqueName = reply.reply().service();
            const QVariant value = reply.value().variant();
            if (value.metaType() == QMetaType::fromType<QString>())
                player->*field = value.toString();
        }
        answered(busName, owner);
    });
}

// `first` marks the read made by add(). Were a later read counted too, pendingAnswers would fall
// from 0 to -1 and the player would stop counting as TIDAL.
void MprisApplications::readPlaybackStatus(const QString& busName, const QString& owner, bool first)
{
    QDBusMessage request = QDBusMessage::createMethodCall(busName, MprisNames::objectPath,
        MprisNames::propertiesInterface, QStringLiteral("Get"));
    request.setArguments({MprisNames::playerInterface, QStringLiteral("PlaybackStatus")});
    auto* pending = new QDBusPendingCallWatcher(m_bus.asyncCall(request, callTimeoutMs), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this, [this, pending, busName, owner, first] {
        pending->deleteLater();
        const QDBusPendingReply<QDBusVariant> reply = *pending;
        if (Player* player = find(busName, owner); player && reply.isValid()) {
            // Signals sent before this answer are older than it; those after it come after it.
            if (player->uniqueName.isEmpty())
                player->uniqueName = reply.reply().service();
            playbackIs(*player, reply.value().variant());
        }
        if (first)
            answered(busName, owner);
    });
}

void MprisApplications::playbackIs(Player& player, const QVariant& status)
{
    // Anything but the exact text "Playing" counts as not playing, a value of another type
    // included.
    const bool playing = status.metaType() == QMetaType::fromType<QString>() && status.toString() == u"Playing";
    m_lastPlayed.playbackIs(player.busName, playing);
    // While first answers are still due, answered() does the telling, so listeners hear of a new
    // player once its details are complete.
    if (player.pendingAnswers == 0)
        emit changed();
}

// Raises the player only after it has said that it can. An error, a timeout or an answer that is
// not a true boolean runs `cannotRaise` instead. The Raise call's own reply is not looked at, so
// its failure goes untold.
void MprisApplications::raise(const QString& busName, QObject* context, std::function<void()> cannotRaise)
{
    QDBusMessage request = QDBusMessage::createMethodCall(busName, MprisNames::objectPath,
        MprisNames::propertiesInterface, QStringLiteral("Get"));
    request.setArguments({MprisNames::rootInterface, QStringLiteral("CanRaise")});
    auto* pending = new QDBusPendingCallWatcher(m_bus.asyncCall(request, callTimeoutMs), this);
    // `context` is the receiver, so if it is destroyed before the answer, neither the raise nor
    // `cannotRaise` happens.
    connect(pending, &QDBusPendingCallWatcher::finished, context, [this, pending, busName, cannotRaise] {
        pending->deleteLater();
        const QDBusPendingReply<QDBusVariant> reply = *pending;
        const QVariant canRaise = reply.isValid() ? reply.value().variant() : QVariant();
        if (canRaise.metaType() == QMetaType::fromType<bool>() && canRaise.toBool()) {
            m_bus.asyncCall(QDBusMessage::createMethodCall(busName, MprisNames::objectPath, MprisNames::rootInterface,
                                QStringLiteral("Raise")),
                callTimeoutMs);
            return;
        }
        cannotRaise();
    });
}

// The pointer leads into m_players and may dangle once a player is added or removed, so each
// answer looks its player up anew instead of keeping one.
MprisApplications::Player* MprisApplications::find(const QString& busName, const QString& owner)
{
    const auto found = std::find_if(m_players.begin(), m_players.end(),
        [&](const Player& player) { return player.busName == busName && player.owner == owner; });
    return found != m_players.end() ? &*found : nullptr;
}

void MprisApplications::answered(const QString& busName, const QString& owner)
{
    if (Player* player = find(busName, owner)) {
        --player->pendingAnswers;
        // The count runs 4, 3, 2, 1 without a word, and the answer that brings it to 0 tells the
        // listeners.
        if (player->pendingAnswers == 0)
            emit changed();
    }
}

QList<int> MprisApplications::processesOf(const QString& desktopEntry) const
{
    QList<int> processes;
    for (const Player& player : m_players) {
        // An entry that was never read differs from any text, the empty one included, so such a
        // player does not match. A process with several players is listed once.
        if (player.desktopEntry == desktopEntry && player.processIdentifier
            && !processes.contains(*player.processIdentifier))
            processes.push_back(*player.processIdentifier);
    }
    return processes;
}

bool MprisApplications::isSettled() const
{
    // A player that appears later makes this false again until its answers are in.
    return !m_listing && std::all_of(m_players.begin(), m_players.end(), [](const Player& player) {
        return player.pendingAnswers == 0;
    });
}

QList<PlayerDirectory::Player> MprisApplications::players() const
{
    QList<PlayerDirectory::Player> listed;
    for (const Player& player : m_players) {
        // A player still answering is left out, so nobody sees it with half its details. An
        // identity that could not be read is given as empty text.
        if (player.pendingAnswers > 0)
            continue;
        listed.push_back({player.busName, player.identity.value_or(QString()),
            TidalIdentities::playerId(player.desktopEntry.value_or(QString()), player.busName)});
    }
    return listed;
}

QMetaObject::Connection MprisApplications::onChanged(QObject* context, std::function<void()> changed)
{
    // The connection ends with `context`, so what the callback captures must live as long as that
    // object.
    return connect(this, &MprisApplications::changed, context, std::move(changed));
}

bool MprisApplications::Player::isTidal(const TidalIdentities& identities) const
{
    // Until the player has answered, its bus name alone could mistake another player for TIDAL.
    return pendingAnswers == 0 && identities.matchesPlayer(desktopEntry.value_or(QString()), busName);
}

// Lists each TIDAL process once, with that of the player last played in front. Players of
// processes 50, 70 and 50 give 50, 70; when the one of 70 is chosen, the result is 70, 50.
QList<int> MprisApplications::tidalProcesses() const
{
    QList<int> processes;
    for (const Player& player : m_players) {
        if (player.isTidal(m_identities) && player.processIdentifier && !processes.contains(*player.processIdentifier))
            processes.push_back(*player.processIdentifier);
    }
    const std::optional<QString> chosen = tidalPlayer();
    const auto found = std::find_if(m_players.begin(), m_players.end(),
        [&](const Player& player) { return player.busName == chosen; });
    // The chosen player passed the same isTidal() test as those listed above, so its process is in
    // the list and indexOf() finds it. With no choice, no bus name matches and the order stays.
    if (found != m_players.end() && found->processIdentifier)
        processes.move(processes.indexOf(*found->processIdentifier), 0);
    return processes;
}

std::optional<QString> MprisApplications::tidalPlayer() const
{
    // LastPlayed knows every player, so the filter narrows its choice to TIDAL's. Nothing is
    // chosen while the TIDAL players are still answering.
    return m_lastPlayed.choice([this](const QString& busName) {
        const auto found = std::find_if(m_players.begin(), m_players.end(),
            [&](const Player& player) { return player.busName == busName; });
        return found != m_players.end() && found->isTidal(m_identities);
    });
}
