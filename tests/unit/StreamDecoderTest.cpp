#include "JsonFixture.h"
#include "NowPlaying.h"
#include "StreamDecoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Deliveries = std::vector<std::string>;  // payloads delivered by one read, minified

struct ReadsCase {
    const char* name;
    std::vector<std::string> reads;
    std::vector<Deliveries> expected;  // per read
};

std::vector<Deliveries> feedAll(StreamDecoder& decoder, const std::vector<std::string>& reads)
{
    std::vector<Deliveries> delivered;
    for (const std::string& read : reads) {
        Deliveries payloads;
        decoder.feed(read, [&](const Payload& payload) { payloads.push_back(minified(payload)); });
        delivered.push_back(payloads);
    }
    return delivered;
}

void PrintTo(const ReadsCase& c, std::ostream* os)
{
    *os << c.name;
}

class StreamCuttingTest : public testing::TestWithParam<ReadsCase> {};

TEST_P(StreamCuttingTest, DeliversEachAcceptedPayloadOnTheReadThatEndsItsLine)
{
    StreamDecoder decoder;
    EXPECT_EQ(feedAll(decoder, GetParam().reads), GetParam().expected);
}

const std::string good = R"({"type":"data","payload":{"title":"A"}})";
const std::string other = R"({"type":"data","payload":{"title":"B"}})";

INSTANTIATE_TEST_SUITE_P(
    Reads, StreamCuttingTest,
    testing::Values(
        ReadsCase{"twoLinesInOneRead", {good + "\n" + other + "\n"}, {{R"({"title":"A"})", R"({"title":"B"})"}}},
        ReadsCase{"lineOverThreeReads",
                  {R"({"type":"da)", R"(ta","payload":{"tit)", R"(le":"A"}})" "\n"},
                  {{}, {}, {R"({"title":"A"})"}}},
        ReadsCase{"unfinishedLineWaits", {good + "\n" + R"({"type":"data")"}, {{R"({"title":"A"})"}}},
        ReadsCase{"endOfStreamChangesNothing", {good, "", "\n"}, {{}, {}, {R"({"title":"A"})"}}},
        ReadsCase{"consecutiveLineFeeds", {"\n\n" + good + "\n\n\n" + other + "\n"},
                  {{R"({"title":"A"})", R"({"title":"B"})"}}},
        ReadsCase{"carriageReturnBeforeLineFeed", {good + "\r\n"}, {{R"({"title":"A"})"}}},
        ReadsCase{"loneCarriageReturnDoesNotEndALine", {good + "\r" + other + "\n"}, {{}}},
        ReadsCase{"emptyPayload", {R"({"type":"data","payload":{}})" "\n"}, {{"{}"}}},
        ReadsCase{"otherEnvelopeKeysAreIgnored",
                  {R"({"id":7,"payload":{"title":"A"},"type":"data","extra":[1,2]})" "\n"},
                  {{R"({"title":"A"})"}}},
        ReadsCase{"lastTypeOfTheEnvelopeWins",
                  {R"({"type":"x","type":"data","payload":{}})" "\n" R"({"type":"data","type":"x","payload":{}})" "\n"},
                  {{"{}"}}},
        ReadsCase{"badLinesAreSkippedAndLaterLinesStillArrive",
                  {R"({"type":"Data","payload":{}})" "\n"
                   R"({"type":"data ","payload":{}})" "\n"
                   R"({"payload":{}})" "\n"
                   R"({"type":5,"payload":{}})" "\n"
                   R"({"type":null,"payload":{}})" "\n"
                   R"({"type":"data"})" "\n"
                   R"({"type":"data","payload":null})" "\n"
                   R"({"type":"data","payload":[]})" "\n"
                   R"({"type":"data","payload":"{}"})" "\n"
                   R"({"type":"data","payload":7})" "\n"
                   R"([{"type":"data","payload":{}}])" "\n"
                   "42\n"
                   "\"data\"\n"
                   "null\n"
                   "not json\n"
                   R"({"type":"data","payload":{}} trailing)" "\n"
                   R"({"type":"data","payload":{})" "\n"
                   "\xff\xfe\n" +
                   good + "\n"},
                  {{R"({"title":"A"})"}}},
        ReadsCase{"integerBeyond64BitsDoesNotLoseTheLine",
                  {R"({"type":"data","payload":{"duration":215,"id":123456789012345678901234567890}})" "\n"},
                  {{R"({"duration":215,"id":1.2345678901234568e+29})"}}},
        ReadsCase{"magnitudeBeyondDoublesBecomesTheLargestDouble",
                  {R"({"type":"data","payload":{"elapsedTime":-1e400,"title":"123456789012345678901234567890"}})" "\n"},
                  {{R"({"elapsedTime":-1.7976931348623157e+308,"title":"123456789012345678901234567890"})"}}},
        ReadsCase{"malformedNumberIsStillRefused", {R"({"type":"data","payload":{"duration":0123}})" "\n"}, {{}}},
        ReadsCase{"nestingBeyondTheParserLimitIsSkipped",
                  {R"({"type":"data","payload":{"deep":)" + std::string(2000, '[') + std::string(2000, ']') + "}}\n" +
                   good + "\n"},
                  {{R"({"title":"A"})"}}}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(StreamDecoderTest, PayloadDecodesAfterANumberRewrite)
{
    StreamDecoder decoder;
    std::vector<NowPlaying> records;
    decoder.feed(R"({"type":"data","payload":{"title":"T","duration":215,"big":99999999999999999999999}})" "\n",
                 [&](const Payload& payload) { records.push_back(NowPlaying::from(payload)); });
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].title, QStringLiteral("T"));
    EXPECT_EQ(records[0].duration, 215.0);
}

TEST(StreamDecoderTest, ResetForgetsTheUnfinishedLine)
{
    StreamDecoder decoder;
    const auto delivered = [&](const std::string& read) { return feedAll(decoder, {read}).front(); };
    EXPECT_EQ(delivered(R"({"type":"data","payload":{"title":)"), Deliveries{});
    decoder.reset();
    EXPECT_EQ(delivered(R"("A"}})" "\n" + good + "\n"), Deliveries{R"({"title":"A"})"});
}

TEST(StreamDecoderTest, LineOverTheCapIsDroppedWholeAndBufferStaysBounded)
{
    constexpr std::size_t cap = 256;
    constexpr std::size_t readSize = 100;
    const struct {
        const char* what;
        std::vector<std::string> reads;
    } cases[] = {
        {"in one read", {std::string(cap + 1, 'x') + "\n" + good + "\n"}},
        {"complete but too long, then good", {R"({"type":"data","payload":{"t":")" + std::string(cap, 'y') + "\"}}\n" + good + "\n"}},
        {"over many reads", [&] {
             std::vector<std::string> reads(30, std::string(readSize, 'x'));
             reads.push_back("xx\n" + good + "\n");
             return reads;
         }()},
    };
    for (const auto& c : cases) {
        StreamDecoder decoder(cap);
        Deliveries all;
        std::size_t largestPending = 0;
        for (const std::string& read : c.reads) {
            decoder.feed(read, [&](const Payload& payload) { all.push_back(minified(payload)); });
            largestPending = std::max(largestPending, decoder.pendingBytes());
        }
        EXPECT_EQ(all, Deliveries{R"({"title":"A"})"}) << c.what;
        EXPECT_LE(largestPending, cap) << c.what;
    }

    // A line of exactly the cap is still delivered.
    StreamDecoder decoder(cap);
    std::string line = R"({"type":"data","payload":{"t":")";
    line += std::string(cap - line.size() - 3, 'z') + "\"}}";
    ASSERT_EQ(line.size(), cap);
    EXPECT_EQ(feedAll(decoder, {line + "\n"}).front().size(), 1u);
}

TEST(StreamDecoderTest, LineWithinTheCapIsDeliveredThoughItsNumbersGrowWhenRewritten)
{
    // Each 1e999 is rewritten as the 23 characters of the largest double, taking the line
    // well past the cap and the parser's padding.
    const std::string line = R"({"type":"data","payload":{"a":[1e999,1e999,1e999,1e999,1e999]}})";
    StreamDecoder decoder(line.size());
    EXPECT_EQ(feedAll(decoder, {line + "\n"}).front().size(), 1u);
}

}  // namespace
