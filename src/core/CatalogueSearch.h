#pragma once

#include "NowPlaying.h"

#include <QString>
#include <QStringView>
#include <QUrl>

#include <optional>
#include <string_view>
#include <vector>

// The pure half of the large-cover lookup: what to ask the catalogue, and how to read
// its answer. No network, no threads; the provider does the asking.
namespace CatalogueSearch {

// The edge length, in pixels, asked of the artwork server.
inline constexpr int targetPixels = 1600;

// One catalogue search: a term and the kind of item searched ("album" or "song").
struct Query {
    QString term;
    QString entity;

    friend bool operator==(const Query&, const Query&) = default;
};

// "artist|album" (or "artist|title" without an album), lower-cased without locale, so
// every track of an album shares one cover. None when the record has nothing to key on.
std::optional<QString> cacheKey(const NowPlaying& record);

// The searches worth making for a record, in the order to try them: the album first,
// then the song. An absent artist still searches (its answers can never match).
std::vector<Query> queries(const NowPlaying& record);

// `base` + "/search?term=…&entity=…&limit=8&media=music", the term percent-encoded as one
// query value so that it can never add or change a parameter. None when `base` is not
// an http or https address.
std::optional<QUrl> requestUrl(const QString& base, const Query& query);

// The large-cover address in a catalogue response: the first result whose artist and
// album (or title) match the record loosely; its "artworkUrl100" asked at 1600 pixels.
// None for anything but the expected JSON, and when the chosen result has no address.
std::optional<QUrl> artworkUrl(std::string_view responseBody, const NowPlaying& record);

// Case, diacritics, spaces and punctuation ignored: true when either name contains the other.
bool fuzzyMatch(QStringView a, QStringView b);
// Folded to lower case without diacritics, keeping only letters, marks and digits.
QString normalize(QStringView text);

// Only http and https addresses are ever requested: the catalogue's answers are outside
// input, and Qt's network manager would also read file: and qrc: addresses.
bool isFetchable(const QUrl& url);

}  // namespace CatalogueSearch
