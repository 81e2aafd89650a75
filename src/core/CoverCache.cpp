#include "CoverCache.h"

#include <QStringList>

CoverCache::CoverCache(qint64 budgetBytes)
    : m_budget(budgetBytes)
{
}

qint64 CoverCache::cost(const QString& key, const QByteArray& cover)
{
    return cover.size() + key.size() * qint64(sizeof(QChar));
}

const QByteArray* CoverCache::find(const QString& key)
{
    const auto found = m_index.constFind(key);
    if (found == m_index.cend())
        return nullptr;
    m_entries.splice(m_entries.begin(), m_entries, *found);  // iterators stay valid
    return &m_entries.front().cover;
}

void CoverCache::insert(const QString& key, QByteArray cover)
{
    if (const auto found = m_index.constFind(key); found != m_index.cend())
        evict(*found);
    const qint64 added = cost(key, cover);
    if (added > m_budget)
        return;
    while (!m_entries.empty() && m_bytes + added > m_budget)
        evict(std::prev(m_entries.end()));
    m_entries.push_front(Entry{key, std::move(cover)});
    m_index.insert(key, m_entries.begin());
    m_bytes += added;
}

void CoverCache::clear()
{
    m_index.clear();
    m_entries.clear();
    m_bytes = 0;
}

QStringList CoverCache::keys() const
{
    QStringList list;
    list.reserve(qsizetype(m_entries.size()));
    for (const Entry& entry : m_entries)
        list.push_back(entry.key);
    return list;
}

void CoverCache::evict(Entries::iterator entry)
{
    m_bytes -= cost(entry->key, entry->cover);
    m_index.remove(entry->key);
    m_entries.erase(entry);
}
