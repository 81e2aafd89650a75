#include "LookupMemory.h"

std::optional<LookupMemory::Outcome> LookupMemory::recall(const QString& key, Clock::time_point now)
{
    const auto found = m_index.constFind(key);
    if (found == m_index.cend())
        return std::nullopt;
    const Entry& entry = **found;
    if (!entry.outcome.cover && now - entry.remembered >= missLifetime) {
        forget(*found);
        return std::nullopt;
    }
    return entry.outcome;
}

void LookupMemory::remember(const QString& key, Outcome outcome, Clock::time_point now)
{
    if (const auto found = m_index.constFind(key); found != m_index.cend())
        forget(*found);
    m_entries.push_front(Entry{key, std::move(outcome), now});
    m_index.insert(key, m_entries.begin());
    while (m_index.size() > capacity)
        forget(std::prev(m_entries.end()));
}

void LookupMemory::forget(Entries::iterator entry)
{
    m_index.remove(entry->key);
    m_entries.erase(entry);
}
