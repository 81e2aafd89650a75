// How the adapter reads one player (MprisPlayer), against a player of the test's own on a
// private session bus that counts the reads it is asked for.

#include "MprisAdapterFixture.h"
#include "QtPrinters.h"
#include "Wait.h"

#include <gtest/gtest.h>

namespace {

using namespace Qt::StringLiterals;
using namespace AdapterTesting;

class MprisPlayerTest : public MprisAdapterFixture {};

// Changes announced while a read is under way lead to one more read, however many they
// are, on the root interface as on the player's.
TEST_F(MprisPlayerTest, AFloodOfChangesLeadsToOneMoreRead)
{
    CountingPlayer flooding(m_bus, u"flooding"_s, u"flooding"_s, CountingPlayer::Answers::always);
    Stream stream;
    ASSERT_TRUE(stream.waitFor([](const QJsonObject& p) { return bundle(p) == u"flooding"_s; }));
    ASSERT_EQ(flooding.reads(MprisNames::rootInterface), 1);
    ASSERT_EQ(flooding.reads(MprisNames::playerInterface), 1);

    flooding.hold();
    for (int count = 0; count < 200; ++count) {
        flooding.announce(MprisNames::rootInterface, u"Identity"_s);
        flooding.announce(MprisNames::playerInterface, u"PlaybackStatus"_s);
    }
    // Once the last signal's read comes, the adapter has seen every signal before it.
    flooding.announce(MprisNames::playerInterface, u"Metadata"_s);
    ASSERT_TRUE(waitUntil([&] { return flooding.reads(MprisNames::playerInterface) >= 2; }));
    flooding.release();
    ASSERT_TRUE(waitUntil([&] { return flooding.reads(MprisNames::playerInterface) >= 3; }));
    // The same again, for the read that followed the flood to have been asked for.
    flooding.announce(MprisNames::playerInterface, u"Metadata"_s);
    ASSERT_TRUE(waitUntil([&] { return flooding.reads(MprisNames::playerInterface) >= 4; }));
    EXPECT_EQ(flooding.reads(MprisNames::rootInterface), 3) << "the first, the one under way, one more";
    EXPECT_EQ(flooding.reads(MprisNames::playerInterface), 4);
}

}  // namespace
