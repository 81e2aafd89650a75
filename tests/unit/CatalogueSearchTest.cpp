// What the large-cover lookup asks the catalogue and how it reads the answers: keys,
// queries, request addresses, name matching and the choice among results.

#include "CatalogueSearch.h"
#include "QtPrinters.h"
#include "Records.h"

#include <QUrlQuery>

#include <gtest/gtest.h>

namespace {

using namespace Qt::StringLiterals;
using CatalogueSearch::Query;

struct KeyCase {
    const char* name;
    NowPlaying record;
    std::optional<QString> key;
    std::vector<Query> queries;
};

void PrintTo(const KeyCase& c, std::ostream* os)
{
    *os << c.name;
}

class KeysAndQueriesTest : public testing::TestWithParam<KeyCase> {};

TEST_P(KeysAndQueriesTest, keyAndQueriesFollowTheRecord)
{
    EXPECT_EQ(CatalogueSearch::cacheKey(GetParam().record), GetParam().key);
    EXPECT_EQ(CatalogueSearch::queries(GetParam().record), GetParam().queries);
}

INSTANTIATE_TEST_SUITE_P(Records, KeysAndQueriesTest,
    testing::Values(KeyCase{"albumAndTitle", tidalRecord(u"Ärzte"_s, u"Das Album"_s, u"Song"_s), u"ärzte|das album"_s,
                        {{u"Ärzte Das Album"_s, u"album"_s}, {u"Ärzte Song"_s, u"song"_s}}},
        KeyCase{"titleWithoutAlbum", tidalRecord(u"Band"_s, std::nullopt, u"Song"_s), u"band|song"_s,
            {{u"Band Song"_s, u"song"_s}}},
        KeyCase{"emptyAlbumIsKeptInTheKey", tidalRecord(u"Band"_s, u""_s, u"Song"_s), u"band|"_s,
            {{u"Band Song"_s, u"song"_s}}},
        KeyCase{"artistOnly", tidalRecord(u"Band"_s, std::nullopt, std::nullopt), u"band|"_s, {}},
        KeyCase{"nothing", tidalRecord(std::nullopt, std::nullopt, std::nullopt), std::nullopt, {}},
        KeyCase{"noArtistStillSearches", tidalRecord(std::nullopt, u"Album"_s, u"Song"_s), u"|album"_s,
            {{u" Album"_s, u"album"_s}, {u" Song"_s, u"song"_s}}},
        KeyCase{"lowerCasedWithoutLocale", tidalRecord(u"ISTANBUL"_s, u"İ"_s, std::nullopt), u"istanbul|i̇"_s,
            {{u"ISTANBUL İ"_s, u"album"_s}}}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(CatalogueRequestTest, aTermOfSeparatorsStaysOneParameter)
{
    const QString term = u"AC&DC = +1 #live ?/ 100%"_s;
    const std::optional<QUrl> url = CatalogueSearch::requestUrl(u"http://127.0.0.1:8080/"_s, {term, u"album"_s});
    ASSERT_TRUE(url);
    EXPECT_EQ(url->path(), u"/search"_s);
    EXPECT_TRUE(url->fragment().isNull());
    const QUrlQuery query(*url);
    const QList<std::pair<QString, QString>> expected{{u"term"_s, term}, {u"entity"_s, u"album"_s},
        {u"limit"_s, u"8"_s}, {u"media"_s, u"music"_s}};
    EXPECT_EQ(query.queryItems(QUrl::FullyDecoded), expected);
    EXPECT_TRUE(url->toEncoded().startsWith("http://127.0.0.1:8080/search?term=AC%26DC%20%3D%20%2B1%20%23live"));
}

TEST(CatalogueRequestTest, onlyHttpCataloguesAreAsked)
{
    for (const QString& base : {u"file:///etc"_s, u"qrc:/x"_s, u""_s, u"data:text/plain,x"_s, u"http://"_s})
        EXPECT_FALSE(CatalogueSearch::requestUrl(base, {u"a"_s, u"song"_s})) << base.toStdString();
    EXPECT_TRUE(CatalogueSearch::requestUrl(u"https://catalogue.example"_s, {u"a"_s, u"song"_s}));
}

struct MatchCase {
    const char* a;
    const char* b;
    bool matches;
};

class FuzzyMatchTest : public testing::TestWithParam<MatchCase> {};

TEST_P(FuzzyMatchTest, namesMatchLoosely)
{
    const QString a = QString::fromUtf8(GetParam().a);
    const QString b = QString::fromUtf8(GetParam().b);
    EXPECT_EQ(CatalogueSearch::fuzzyMatch(a, b), GetParam().matches) << GetParam().a << " / " << GetParam().b;
    EXPECT_EQ(CatalogueSearch::fuzzyMatch(b, a), GetParam().matches) << "reversed";
}

INSTANTIATE_TEST_SUITE_P(Names, FuzzyMatchTest,
    testing::Values(MatchCase{"Beyoncé", "BEYONCE", true}, MatchCase{"Sigur Rós", "sigur ros", true},
        MatchCase{"Mo\xcc\x88tley Cru\xcc\x88", "MÖTLEY CRÜE", true},  // decomposed against composed
        MatchCase{"AC/DC", "ACDC", true}, MatchCase{"The Beatles", "Beatles", true},
        MatchCase{"Abbey Road (Remastered)", "Abbey Road", true}, MatchCase{"坂本龍一", "坂本龍一", true},
        MatchCase{"!!!", "!!!", false}, MatchCase{"...", "Anything", false}, MatchCase{"", "", false},
        MatchCase{"Radiohead", "Portishead", false}));

TEST(NormalizeTest, keepsOnlyFoldedLettersMarksAndDigits)
{
    EXPECT_EQ(CatalogueSearch::normalize(u"Élan Vital — No. 2!"_s), u"elanvitalno2"_s);
    EXPECT_EQ(CatalogueSearch::normalize(u"?!… / –"_s), QString());
}

// A catalogue response: `results` is spliced in as the JSON of the results array.
std::string response(const std::string& results)
{
    return R"({"resultCount":1,"results":)" + results + "}";
}

struct ResponseCase {
    const char* name;
    std::string body;
    std::optional<QString> artwork;
};

void PrintTo(const ResponseCase& c, std::ostream* os)
{
    *os << c.name;
}

class ArtworkUrlTest : public testing::TestWithParam<ResponseCase> {};

TEST_P(ArtworkUrlTest, choosesTheFirstQualifyingResult)
{
    const NowPlaying track = tidalRecord(u"Björk"_s, u"Homogenic"_s, u"Jóga"_s);
    const std::optional<QUrl> url = CatalogueSearch::artworkUrl(GetParam().body, track);
    EXPECT_EQ(url ? std::optional(url->toString()) : std::nullopt, GetParam().artwork);
}

INSTANTIATE_TEST_SUITE_P(Responses, ArtworkUrlTest,
    testing::Values(
        ResponseCase{"albumMatch",
            response(
                R"([{"artistName":"Bjork","collectionName":"Homogenic","artworkUrl100":"https://a/x/100x100bb.jpg"}])"),
            u"https://a/x/1600x1600bb.jpg"_s},
        ResponseCase{"bothOccurrencesRewritten",
            response(
                R"([{"artistName":"Björk","collectionName":"Homogenic","artworkUrl100":"https://a/100x100bb/100x100bb.jpg"}])"),
            u"https://a/1600x1600bb/1600x1600bb.jpg"_s},
        ResponseCase{"addressWithoutSizeUsedUnchanged",
            response(R"([{"artistName":"Björk","trackName":"Joga","artworkUrl100":"https://a/cover.jpg"}])"),
            u"https://a/cover.jpg"_s},
        ResponseCase{"titleMatchWhenAlbumDiffers",
            response(
                R"([{"artistName":"björk","collectionName":"Greatest Hits","trackName":"Jóga","artworkUrl100":"https://a/t/100x100bb.jpg"}])"),
            u"https://a/t/1600x1600bb.jpg"_s},
        ResponseCase{"artistOnlyMatchIsSkipped",
            response(
                R"([{"artistName":"Björk","collectionName":"Debut","trackName":"Human Behaviour","artworkUrl100":"https://a/1/100x100bb.jpg"},)"
                R"({"artistName":"Björk","collectionName":"Homogenic","artworkUrl100":"https://a/2/100x100bb.jpg"}])"),
            u"https://a/2/1600x1600bb.jpg"_s},
        ResponseCase{"otherArtistIsSkipped",
            response(
                R"([{"artistName":"Someone","collectionName":"Homogenic","artworkUrl100":"https://a/1/100x100bb.jpg"},)"
                R"({"artistName":"Björk","collectionName":"Homogenic","artworkUrl100":"https://a/2/100x100bb.jpg"}])"),
            u"https://a/2/1600x1600bb.jpg"_s},
        ResponseCase{"firstQualifyingWithoutAddressEndsTheSearch",
            response(
                R"([{"artistName":"Björk","collectionName":"Homogenic"},)"
                R"({"artistName":"Björk","collectionName":"Homogenic","artworkUrl100":"https://a/2/100x100bb.jpg"}])"),
            std::nullopt},
        ResponseCase{"addressNotText",
            response(R"([{"artistName":"Björk","collectionName":"Homogenic","artworkUrl100":100}])"), std::nullopt},
        ResponseCase{"namesNotText",
            response(R"([{"artistName":["Björk"],"collectionName":"Homogenic","artworkUrl100":"https://a/1.jpg"}])"),
            std::nullopt},
        ResponseCase{"noResults", response("[]"), std::nullopt},
        ResponseCase{"oneResultNotAnObject",
            response(R"([{"artistName":"Björk","collectionName":"Homogenic","artworkUrl100":"https://a/1.jpg"},3])"),
            std::nullopt},
        ResponseCase{"resultsNotAnArray", R"({"results":{"artistName":"Björk"}})", std::nullopt},
        ResponseCase{"resultsMissing", R"({"resultCount":0})", std::nullopt},
        ResponseCase{"topLevelNotAnObject", R"([{"results":[]}])", std::nullopt},
        ResponseCase{"notJson", "<html><body>502 Bad Gateway</body></html>", std::nullopt},
        ResponseCase{"truncated", R"({"results":[{"artistName":"Björk","collectionName":"Homo)", std::nullopt},
        ResponseCase{"hugeNumbersElsewhere",
            R"({"resultCount":1e999,"results":[{"collectionId":123456789012345678901234567890,"artistName":"Björk","collectionName":"Homogenic","artworkUrl100":"https://a/100x100bb.jpg"}]})",
            u"https://a/1600x1600bb.jpg"_s},
        ResponseCase{"invalidAddress",
            response(
                R"([{"artistName":"Björk","collectionName":"Homogenic","artworkUrl100":"http://[::1/100x100bb.jpg"}])"),
            std::nullopt}),
    [](const auto& param) { return std::string(param.param.name); });

}  // namespace
