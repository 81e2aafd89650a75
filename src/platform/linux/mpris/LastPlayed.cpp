/*
 * Keeps one standing per bus name, stamped from a single counter, so a choice is a comparison of
 * standings. The stamps follow the order of the calls, so events must be told in the order they
 * happened.
 */
#include "LastPlayed.h"

#include <tuple>

bool LastPlayed::ranksAbove(const Standing& standing, const Standing& other)
{
    // The stamp decides last: a playing player stamped 3 goes before a stopped one stamped 9 that
    // has played.
    return std::tuple(standing.playing, standing.hasPlayed, standing.since)
        > std::tuple(other.playing, other.hasPlayed, other.since);
}

LastPlayed::Standing LastPlayed::withoutHistory(const QString& playbackStatus)
{
    const bool playing = playbackStatus == QLatin1String("Playing");
    return {playing, playing || playbackStatus == QLatin1String("Paused"), 0};
}

void LastPlayed::appeared(const QString& busName)
{
    m_players[busName] = {false, false, ++m_clock};
}

void LastPlayed::left(const QString& busName)
{
    m_players.erase(busName);
}

void LastPlayed::playbackIs(const QString& busName, bool playing)
{
    const auto found = m_players.find(busName);
    // A repeated status takes no new stamp, or the player would pass for the one last played.
    if (found == m_players.end() || found->second.playing == playing)
        return;
    found->second = {playing, true, ++m_clock};
}

std::optional<QString> LastPlayed::choice(const std::function<bool(const QString&)>& among) const
{
    const std::pair<const QString, Standing>* best = nullptr;
    for (const auto& player : m_players) {
        if (among(player.first) && (best == nullptr || ranksAbove(player.second, best->second)))
            best = &player;
    }
    return best != nullptr ? std::optional(best->first) : std::nullopt;
}
