// What cover lookups came to, remembered: hits for good, misses for a while, and no more
// keys than the bound, on a clock the test sets.

#include "LookupMemory.h"
#include "QtPrinters.h"

#include <gtest/gtest.h>

namespace {

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using Outcome = LookupMemory::Outcome;

const LookupMemory::Clock::time_point start{std::chrono::hours(1)};
const QUrl cover(u"https://art.example/a/1600x1600bb.jpg"_s);

TEST(LookupMemoryTest, aMissIsBelievedForItsLifetimeAndAHitForGood)
{
    LookupMemory memory;
    memory.remember(u"band|found"_s, Outcome{cover}, start);
    memory.remember(u"band|missing"_s, Outcome{}, start);
    EXPECT_EQ(memory.recall(u"band|never"_s, start), std::nullopt);

    const auto justBefore = start + LookupMemory::missLifetime - 1ms;
    EXPECT_EQ(memory.recall(u"band|missing"_s, justBefore), Outcome{});
    EXPECT_EQ(memory.recall(u"band|missing"_s, start + LookupMemory::missLifetime), std::nullopt);
    EXPECT_EQ(memory.size(), 1) << "an expired miss is let go";
    EXPECT_EQ(memory.recall(u"band|found"_s, start + 24h), Outcome{cover});

    // A new outcome replaces the old, with its own time.
    memory.remember(u"band|found"_s, Outcome{}, start + 24h);
    EXPECT_EQ(memory.recall(u"band|found"_s, start + 24h + 1min), Outcome{});
    memory.remember(u"band|missing"_s, Outcome{cover}, start + 24h);
    EXPECT_EQ(memory.recall(u"band|missing"_s, start + 48h), Outcome{cover});
}

TEST(LookupMemoryTest, holdsNoMoreThanItsCapacityForgettingTheOldestFirst)
{
    LookupMemory memory;
    const auto key = [](qsizetype n) { return u"band|album %1"_s.arg(n); };
    for (qsizetype n = 0; n < LookupMemory::capacity; ++n)
        memory.remember(key(n), Outcome{cover}, start);
    memory.remember(key(0), Outcome{cover}, start);  // remembered again: now the newest

    memory.remember(key(LookupMemory::capacity), Outcome{cover}, start);
    EXPECT_EQ(memory.size(), LookupMemory::capacity);
    EXPECT_EQ(memory.recall(key(1), start), std::nullopt);
    EXPECT_EQ(memory.recall(key(0), start), Outcome{cover});
    EXPECT_EQ(memory.recall(key(2), start), Outcome{cover});
    EXPECT_EQ(memory.recall(key(LookupMemory::capacity), start), Outcome{cover});
}

}  // namespace
