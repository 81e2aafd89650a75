#pragma once

#include <QHash>
#include <QString>
#include <QUrl>

#include <chrono>
#include <list>
#include <optional>

// What cover lookups came to, by lookup key: the address of the cover found (a hit), or
// nothing (a miss: the catalogue had no match, could not be reached, or the cover could
// not be had). A lookup remembered asks nothing of the catalogue again; a miss only for
// `missLifetime`. Bounded in keys, the least recently remembered going first. Time is the
// caller's. Not thread-safe; the provider's worker keeps it on the artwork thread.
class LookupMemory {
public:
    using Clock = std::chrono::steady_clock;

    // How long a miss is believed. Players go through an album's tracks, and users skip
    // back and forth, within minutes: five of them cover that, so a track the catalogue
    // lacks costs one search per album and not one per track change, while a catalogue
    // that was out of reach, or has added the album since, is asked again soon enough.
    static constexpr std::chrono::minutes missLifetime{5};
    // Keys kept at most: a few hundred albums, far more than a listening session visits,
    // at a few hundred bytes each.
    static constexpr qsizetype capacity = 512;

    struct Outcome {
        std::optional<QUrl> cover;  // none: a miss

        friend bool operator==(const Outcome&, const Outcome&) = default;
    };

    // What is remembered of `key` at `now`; none when nothing is, or a miss has expired.
    std::optional<Outcome> recall(const QString& key, Clock::time_point now);
    // Remembers `outcome` for `key` at `now`, over anything remembered before.
    void remember(const QString& key, Outcome outcome, Clock::time_point now);

    qsizetype size() const { return m_index.size(); }

private:
    struct Entry {
        QString key;
        Outcome outcome;
        Clock::time_point remembered;
    };
    using Entries = std::list<Entry>;

    void forget(Entries::iterator entry);

    Entries m_entries;  // the most recently remembered first
    QHash<QString, Entries::iterator> m_index;
};
