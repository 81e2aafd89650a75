// The large-cover lookup's outside input: a catalogue response body, read by
// CatalogueSearch::artworkUrl for a record, and the search address built from that
// record's names.
//
// Input: when the first line holds a tab, it is the record as "artist<TAB>album<TAB>title"
// (empty fields are absent) and the rest is the body; otherwise all of it is the body and
// the record is a fixed one. Besides crashes, it checks that a search term stays one
// query value, whatever it holds.

#include "CatalogueSearch.h"
#include "QuietQt.h"
#include "TidalIdentity.h"

#include <QUrlQuery>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {

std::optional<QString> field(QStringView text)
{
    return text.isEmpty() ? std::nullopt : std::optional(text.toString());
}

NowPlaying record(std::string_view header)
{
    const QStringList fields = QString::fromUtf8(header.data(), qsizetype(header.size())).split(u'\t');
    NowPlaying record;
    record.bundleIdentifier = TidalIdentity::bundleIdentifier;
    record.artist = field(fields.value(0));
    record.album = field(fields.value(1));
    record.title = field(fields.value(2));
    return record;
}

void checkRequest(const CatalogueSearch::Query& query)
{
    const std::optional<QUrl> url = CatalogueSearch::requestUrl(QStringLiteral("https://catalogue.invalid/"), query);
    if (!url) {
        std::fprintf(stderr, "no search address for \"%s\"\n", qUtf8Printable(query.term));
        std::abort();
    }
    const QUrlQuery items(*url);
    // Read back from the encoded form: Qt's decoded form leaves some characters (U+FFFF and
    // other non-characters) percent-encoded, though the bytes sent are right.
    const QString term = QUrl::fromPercentEncoding(items.queryItemValue(QStringLiteral("term"), QUrl::FullyEncoded).toUtf8());
    if (items.queryItems().size() != 4 || term != query.term
        || items.queryItemValue(QStringLiteral("entity")) != query.entity) {
        std::fprintf(stderr, "search term \"%s\" changed the address: %s\n", qUtf8Printable(query.term),
                     qUtf8Printable(url->toString()));
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    silenceQtMessages();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view body(reinterpret_cast<const char*>(data), size);
    NowPlaying now = record("Björk\tHomogenic\tJóga");
    const std::string_view firstLine = body.substr(0, body.find('\n'));
    if (firstLine.find('\t') != std::string_view::npos) {
        now = record(firstLine);
        body.remove_prefix(std::min(body.size(), firstLine.size() + 1));
    }

    if (const std::optional<QUrl> url = CatalogueSearch::artworkUrl(body, now); url && !url->isValid())
        std::abort();
    (void)CatalogueSearch::cacheKey(now);
    for (const CatalogueSearch::Query& query : CatalogueSearch::queries(now))
        checkRequest(query);
    return 0;
}
