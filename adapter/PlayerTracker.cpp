/*
 * Keeps one MprisPlayer for each player name on the bus and feeds their arrivals, departures and
 * playback to m_lastPlayed, which ranks them. start() fills the map from the bus's list of names,
 * and NameOwnerChanged keeps it up to date from then on. The current player is not stored but
 * chosen anew at each question, so a pointer handed out holds only until that player's name
 * changes owner.
 */
#include "PlayerTracker.h"

#include "MprisNames.h"

#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

#include <optional>

namespace {

using MprisNames::busPath;
using MprisNames::busService;

}  // namespace

PlayerTracker::PlayerTracker(QDBusConnection bus, QObject* parent)
    : QObject(parent)
    , m_bus(std::move(bus))
{
}

PlayerTracker::~PlayerTracker() = default;

void PlayerTracker::start()
{
    // Subscribing first leaves no gap: a player that appears while the list is being fetched is
    // announced here.
    m_bus.connect(busService, busPath, busService, QStringLiteral("NameOwnerChanged"), this,
        SLOT(onNameOwnerChanged(QString, QString, QString)));
    m_listing = true;
    const QDBusMessage listNames =
        QDBusMessage::createMethodCall(busService, busPath, busService, QStringLiteral("ListNames"));
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(listNames, MprisNames::callTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher] {
        watcher->deleteLater();
        const QDBusPendingReply<QStringList> reply = *watcher;
        // Cleared before changed() is emitted, since listeners ask isSettling() in response.
        m_listing = false;
        if (reply.isValid()) {
            for (const QString& name : reply.value()) {
                // A player announced before the reply came is in the map already; adding it again
                // would destroy it and start its reads over.
                if (MprisNames::isPlayerBusName(name) && !m_players.contains(name))
                    add(name).listed = true;
            }
        }
        // Emitted for a failed or empty list too, so that output waiting on the list can go ahead.
        emit changed();
    });
}

MprisPlayer* PlayerTracker::current() const
{
    return currentAmong([](const MprisPlayer&) { return true; });
}

MprisPlayer* PlayerTracker::currentAmong(const std::function<bool(const MprisPlayer&)>& among) const
{
    const std::optional<QString> chosen = m_lastPlayed.choice([&](const QString& busName) {
        const MprisPlayer* candidate = player(busName);
        // An unread player still holds default state, so it is passed over until its first reads
        // end.
        return candidate != nullptr && candidate->isReady() && among(*candidate);
    });
    return chosen ? player(*chosen) : nullptr;
}

MprisPlayer* PlayerTracker::player(const QString& busName) const
{
    const auto found = m_players.find(busName);
    return found != m_players.end() ? found->second.player.get() : nullptr;
}

bool PlayerTracker::isSettling() const
{
    if (m_listing)
        return true;
    for (const auto& [name, entry] : m_players) {
        if (entry.listed && !entry.player->isReady())
            return true;
    }
    const MprisPlayer* now = current();
    return now != nullptr && now->isReading();
}

void PlayerTracker::onNameOwnerChanged(const QString& name, const QString& oldOwner, const QString& newOwner)
{
    if (!MprisNames::isPlayerBusName(name))
        return;
    // A name passing straight from one owner to another, say ":1.5" to ":1.9", has both set: the
    // old player is dropped and a fresh one is read, so no state carries over.
    if (!oldOwner.isEmpty())
        remove(name);
    if (!newOwner.isEmpty())
        add(name);
    emit changed();
}

PlayerTracker::Entry& PlayerTracker::add(const QString& busName)
{
    Entry& entry = m_players[busName];
    entry.player = std::make_unique<MprisPlayer>(m_bus, busName);
    m_lastPlayed.appeared(busName);
    // The name is captured by value, as the caller's string may be gone when the signal arrives.
    connect(entry.player.get(), &MprisPlayer::changed, this, [this, busName] { playerChanged(busName); });
    connect(entry.player.get(), &MprisPlayer::changeAnnounced, this, &PlayerTracker::changeAnnounced);
    return entry;
}

// `busName` must not refer to the map's own key, which erase() destroys before the second use.
void PlayerTracker::remove(const QString& busName)
{
    m_players.erase(busName);
    m_lastPlayed.left(busName);
}

void PlayerTracker::playerChanged(const QString& busName)
{
    const MprisPlayer* changedPlayer = player(busName);
    if (changedPlayer == nullptr)
        return;
    // Recorded before the signal, so that a listener calling current() sees the new ranking.
    m_lastPlayed.playbackIs(busName, changedPlayer->state().isPlaying());
    emit changed();
}
