#pragma once

#include <QString>
#include <QtGlobal>

#include <functional>
#include <map>
#include <optional>

// Which of several players is the one the user means: the one they last played. That is
// the one that most recently started playing; while none plays, the one that played last
// (that stopped playing most recently); a player that has never played comes after every
// one that has, the most recently appeared first. The one owner of that rule: the adapter's
// current player, TIDAL's player among several TIDAL clients, and the order the workspace
// gives them in all follow it.
//
// Pure bookkeeping by bus name: whoever watches the bus tells it, in the order it saw them,
// that a player appeared, what its playback status is, and that it left.
class LastPlayed {
public:
    // What the rule goes by for one player.
    struct Standing {
        bool playing = false;
        bool hasPlayed = false;
        // When it last started or stopped playing, else when it appeared: later is larger.
        quint64 since = 0;
    };

    // Whether `standing` goes before `other` in the rule.
    static bool ranksAbove(const Standing& standing, const Standing& other);

    // The standing of a player that is known only by its playback status now, with no
    // history: a playing player plays; a paused one has played; a stopped one may never
    // have. When they did is unknown, so such standings tie, and whoever chooses among
    // them keeps an order of its own for ties.
    static Standing withoutHistory(const QString& playbackStatus);

    // A player came on the bus, or a new owner took its name: it has not played yet, and
    // it is the newest of those that have not.
    void appeared(const QString& busName);
    void left(const QString& busName);
    // The player's playback status now; only a change between playing and not counts.
    // Players not known to have appeared are ignored.
    void playbackIs(const QString& busName, bool playing);

    // Of the players `among` takes, the one the user last played; none when it takes none.
    std::optional<QString> choice(const std::function<bool(const QString&)>& among) const;

private:
    std::map<QString, Standing> m_players;
    quint64 m_clock = 0;
};
