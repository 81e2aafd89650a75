#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <list>

// Covers as downloaded (encoded, a tenth of their decoded size or less), by lookup key,
// bounded in bytes: the least recently used go first when a new one would pass the
// budget. A cover evicted is simply looked up again.
//
// Not thread-safe; the provider's worker keeps it on the artwork thread.
class CoverCache {
public:
    explicit CoverCache(qint64 budgetBytes);

    // The cover kept under `key`, now the most recently used; null when none is. Valid
    // until the next insert() or clear().
    const QByteArray* find(const QString& key);
    // Keeps `cover` under `key` as the most recently used, replacing any cover kept there,
    // and evicts the least recently used until the whole fits the budget. A cover larger
    // than the budget by itself is not kept.
    void insert(const QString& key, QByteArray cover);
    void clear();

    qint64 budgetBytes() const { return m_budget; }
    // What the kept covers count against the budget: their encoded bytes and their keys.
    qint64 bytes() const { return m_bytes; }
    qsizetype count() const { return qsizetype(m_entries.size()); }
    // Keys from the most recently used to the least.
    QStringList keys() const;

    // What one cover counts against the budget.
    static qint64 cost(const QString& key, const QByteArray& cover);

private:
    struct Entry {
        QString key;
        QByteArray cover;
    };
    using Entries = std::list<Entry>;

    void evict(Entries::iterator entry);

    const qint64 m_budget;
    qint64 m_bytes = 0;
    Entries m_entries;  // the most recently used first
    QHash<QString, Entries::iterator> m_index;
};
