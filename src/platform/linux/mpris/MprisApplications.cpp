/*
 * Keeps a list of the MPRIS players on the session bus and tells which of them are TIDAL and which
 * processes they run in. Players enter through the initial listing or through owner changes, and
 * both routes lead to add(), which asks for the process and the desktop entry without blocking.
 * Answers find their player again by bus name and owner and count down its open questions;
 * changed() is emitted when the last one is in. Until then a player does not count as TIDAL, and
 * isSettled() is false.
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
    // Subscribed before the names are listed, so a player that starts in between is not missed.
    m_bus.connect(busService, busPath, busService, QStringLiteral("NameOwnerChanged"), this,
        SLOT(onNameOwnerChanged(QString, QString, QString)));
    listNames();
}

void MprisApplications::listNames()
{
    const QDBusMessage request = QDBusMessage::createMethodCall(busService, busPath, busService, QStringLiteral("ListNames"));
    auto* pending = new QDBusPendingCallWatcher(m_bus.asyncCall(request, callTimeoutMs), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this, [this, pending] {
        pending->deleteLater();
        // Cleared on failure too, so that a failed listing does not keep isSettled() false for
        // good.
        m_listing = false;
        const QDBusPendingReply<QStringList> reply = *pending;
        if (reply.isValid()) {
            for (const QString& name : reply.value()) {
                // A player announced while the listing was under way is already present with its
                // owner; adding it again would give one bus name two entries.
                if (MprisNames::isPlayerBusName(name) && std::none_of(m_players.begin(), m_players.end(),
                                              [&](const Player& player) { return player.busName == name; }))
                    add(name, {});
            }
        }
        // Emitted even when no player was found, because isSettled() may have just become true.
        emit changed();
    });
}

void MprisApplications::onNameOwnerChanged(const QString& name, const QString& oldOwner, const QString& newOwner)
{
    if (!MprisNames::isPlayerBusName(name))
        return;
    Q_UNUSED(oldOwner);
    // One path serves a name that appears, vanishes or changes hands. If it passes from :1.5 to
    // :1.9, the old entry goes, whatever owner it recorded, and a new one starts with both
    // questions open.
    std::erase_if(m_players, [&](const Player& player) { return player.busName == name; });
    if (!newOwner.isEmpty())
        add(name, newOwner);
    emit changed();
}

// Asks for the player's process and desktop entry; `owner` tells a later answer about an
// earlier owner of the same name apart (empty: the owner at listing time).
void MprisApplications::add(const QString& busName, const QString& owner)
{
    // The 2 stands for the two requests sent below. Both must end in answered(), whether they
    // succeed or fail, or the player never settles.
    m_players.push_back({busName, owner, std::nullopt, std::nullopt, 2});

    QDBusMessage processRequest = QDBusMessage::createMethodCall(busService, busPath, busService,
        QStringLiteral("GetConnectionUnixProcessID"));
    // With a known owner the question names that connection, so the process is right even if the
    // bus name has changed hands since.
    processRequest.setArguments({owner.isEmpty() ? busName : owner});
    auto* process = new QDBusPendingCallWatcher(m_bus.asyncCall(processRequest, callTimeoutMs), this);
    connect(process, &QDBusPendingCallWatcher::finished, this, [this, process, busName, owner] {
        process->deleteLater();
        const QDBusPendingReply<uint> reply = *process;
        // Looked up again instead of keeping a pointer from add(), since m_players may have
        // changed while the request was out.
        if (Player* player = find(busName, owner); player && reply.isValid() && reply.value() > 0)
            player->processIdentifier = int(reply.value());
        // Comes after the value is stored, because the last answer emits changed() and a listener
        // may read the player at once.
        answered(busName, owner);
    });

    QDBusMessage entryRequest = QDBusMessage::createMethodCall(busName, MprisNames::objectPath,
        MprisNames::propertiesInterface, QStringLiteral("Get"));
    entryRequest.setArguments({MprisNames::rootInterface, QStringLiteral("DesktopEntry")});
    auto* entry = new QDBusPendingCallWatcher(m_bus.asyncCall(entryRequest, callTimeoutMs), this);
    connect(entry, &QDBusPendingCallWatcher::finished, this, [this, entry, busName, owner] {
        entry->deleteLater();
        const QDBusPendingReply<QDBusVariant> reply = *entry;
        if (Player* player = find(busName, owner); player && reply.isValid()) {
            const QVariant value = reply.value().variant();
            if (value.metaType() == QMetaType::fromType<QString>())
                player->desktopEntry = value.toString();
        }
        answered(busName, owner);
    });
}

// Reads CanRaise first and sends Raise only when it is a true boolean. A failed read, another type
// or false leads to cannotRaise instead. The outcome of Raise itself is not waited for.
void MprisApplications::raise(const QString& busName, QObject* context, std::function<void()> cannotRaise)
{
    QDBusMessage request = QDBusMessage::createMethodCall(busName, MprisNames::objectPath,
        MprisNames::propertiesInterface, QStringLiteral("Get"));
    request.setArguments({MprisNames::rootInterface, QStringLiteral("CanRaise")});
    auto* pending = new QDBusPendingCallWatcher(m_bus.asyncCall(request, callTimeoutMs), this);
    // With `context` as the receiver, its destruction before the answer drops the callback, so
    // neither Raise nor cannotRaise follows.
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

MprisApplications::Player* MprisApplications::find(const QString& busName, const QString& owner)
{
    // The owner must match as well, so an answer about a replaced owner finds nothing. The pointer
    // returned is good only until m_players next changes.
    const auto found = std::find_if(m_players.begin(), m_players.end(),
        [&](const Player& player) { return player.busName == busName && player.owner == owner; });
    return found != m_players.end() ? &*found : nullptr;
}

void MprisApplications::answered(const QString& busName, const QString& owner)
{
    if (Player* player = find(busName, owner)) {
        --player->pendingAnswers;
        if (player->pendingAnswers == 0)
            emit changed();
    }
}

QList<int> MprisApplications::processesOf(const QString& desktopEntry) const
{
    QList<int> processes;
    for (const Player& player : m_players) {
        // An unread desktop entry equals no text, not even an empty one. Several players can share
        // a process, which is listed once.
        if (player.desktopEntry == desktopEntry && player.processIdentifier &&
            !processes.contains(*player.processIdentifier))
            processes.push_back(*player.processIdentifier);
    }
    return processes;
}

bool MprisApplications::isSettled() const
{
    // With no players the second condition holds, so an empty list is settled as soon as the
    // listing ends.
    return !m_listing &&
           std::all_of(m_players.begin(), m_players.end(), [](const Player& player) { return player.pendingAnswers == 0; });
}

bool MprisApplications::Player::isTidal(const TidalIdentities& identities) const
{
    // Until the player has answered, its bus name alone could mistake another player for TIDAL.
    return pendingAnswers == 0 && identities.matchesPlayer(desktopEntry.value_or(QString()), busName);
}

// A matching player whose process could not be learned is left out here, though tidalPlayer() can
// still return it.
QList<int> MprisApplications::tidalProcesses() const
{
    QList<int> processes;
    for (const Player& player : m_players) {
        if (player.isTidal(m_identities) && player.processIdentifier && !processes.contains(*player.processIdentifier))
            processes.push_back(*player.processIdentifier);
    }
    return processes;
}

// The earliest added match wins. A name that changes hands is added anew at the end, so it then
// ranks behind other matches.
std::optional<QString> MprisApplications::tidalPlayer() const
{
    for (const Player& player : m_players) {
        if (player.isTidal(m_identities))
            return player.busName;
    }
    return std::nullopt;
}
