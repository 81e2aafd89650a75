// The cover cache: bounded in bytes, the least recently used dropped first.

#include "CoverCache.h"
#include "QtPrinters.h"

#include <gtest/gtest.h>

namespace {

using namespace Qt::StringLiterals;

QByteArray cover(qsizetype bytes)
{
    return QByteArray(bytes, 'c');
}

// A budget of exactly `covers` covers of 100 bytes under one-letter keys.
qint64 budgetFor(int covers)
{
    return covers * CoverCache::cost(u"a"_s, cover(100));
}

TEST(CoverCacheTest, dropsTheLeastRecentlyUsedWhenANewCoverPassesTheBudget)
{
    CoverCache cache(budgetFor(3));
    cache.insert(u"a"_s, cover(100));
    cache.insert(u"b"_s, cover(100));
    cache.insert(u"c"_s, cover(100));
    EXPECT_EQ(cache.keys(), (QStringList{u"c"_s, u"b"_s, u"a"_s}));
    EXPECT_EQ(cache.bytes(), budgetFor(3));

    ASSERT_NE(cache.find(u"a"_s), nullptr);  // now the most recently used
    cache.insert(u"d"_s, cover(100));
    EXPECT_EQ(cache.keys(), (QStringList{u"d"_s, u"a"_s, u"c"_s}));
    EXPECT_EQ(cache.find(u"b"_s), nullptr);
    EXPECT_EQ(*cache.find(u"c"_s), cover(100));
    EXPECT_EQ(cache.bytes(), budgetFor(3));
}

TEST(CoverCacheTest, aLargeCoverDropsAsManyAsItNeeds)
{
    CoverCache cache(budgetFor(3));
    cache.insert(u"a"_s, cover(100));
    cache.insert(u"b"_s, cover(100));
    cache.insert(u"c"_s, cover(100));
    cache.insert(u"d"_s, cover(200));
    EXPECT_EQ(cache.keys(), (QStringList{u"d"_s, u"c"_s}));
    EXPECT_LE(cache.bytes(), cache.budgetBytes());
}

TEST(CoverCacheTest, aCoverLargerThanTheWholeBudgetIsNotKeptAndDropsNothing)
{
    CoverCache cache(budgetFor(2));
    cache.insert(u"a"_s, cover(100));
    cache.insert(u"huge"_s, cover(1000));
    EXPECT_EQ(cache.keys(), QStringList{u"a"_s});
    EXPECT_EQ(cache.find(u"huge"_s), nullptr);
}

TEST(CoverCacheTest, aKeyStoredAgainReplacesItsCoverAsTheMostRecent)
{
    CoverCache cache(budgetFor(3));
    cache.insert(u"a"_s, cover(100));
    cache.insert(u"b"_s, cover(100));
    cache.insert(u"a"_s, QByteArray(100, 'n'));
    EXPECT_EQ(cache.keys(), (QStringList{u"a"_s, u"b"_s}));
    EXPECT_EQ(*cache.find(u"a"_s), QByteArray(100, 'n'));
    EXPECT_EQ(cache.bytes(), budgetFor(2));

    cache.clear();
    EXPECT_EQ(cache.count(), 0);
    EXPECT_EQ(cache.bytes(), 0);
}

}  // namespace
