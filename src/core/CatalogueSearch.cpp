#include "CatalogueSearch.h"

#include "OutOfRangeNumbers.h"

#include <simdjson.h>

namespace CatalogueSearch {

namespace {

using namespace Qt::StringLiterals;

using simdjson::dom::element;

const QString albumEntity = QStringLiteral("album");
const QString songEntity = QStringLiteral("song");

bool present(const std::optional<QString>& text)
{
    return text && !text->isEmpty();
}

// The value of the last occurrence of `key`, as JSON readers that keep the last
// duplicate do; none when absent.
std::optional<element> field(simdjson::dom::object object, std::string_view key)
{
    std::optional<element> value;
    for (const auto member : object) {
        if (member.key == key)
            value = member.value;
    }
    return value;
}

std::optional<QString> textField(simdjson::dom::object object, std::string_view key)
{
    const std::optional<element> value = field(object, key);
    std::string_view text;
    if (!value || value->get_string().get(text) != simdjson::SUCCESS)
        return std::nullopt;
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// The response's "results", when it is an array of objects only.
std::optional<std::vector<simdjson::dom::object>> results(element root)
{
    simdjson::dom::object top;
    if (root.get_object().get(top) != simdjson::SUCCESS)
        return std::nullopt;
    const std::optional<element> list = field(top, "results");
    simdjson::dom::array array;
    if (!list || list->get_array().get(array) != simdjson::SUCCESS)
        return std::nullopt;
    std::vector<simdjson::dom::object> objects;
    for (const element item : array) {
        simdjson::dom::object object;
        if (item.get_object().get(object) != simdjson::SUCCESS)
            return std::nullopt;  // one stray element makes the whole list unusable
        objects.push_back(object);
    }
    return objects;
}

bool matches(simdjson::dom::object result, std::string_view key, const std::optional<QString>& expected)
{
    if (!present(expected))
        return false;
    const std::optional<QString> actual = textField(result, key);
    return actual && fuzzyMatch(*actual, *expected);
}

bool qualifies(simdjson::dom::object result, const NowPlaying& record)
{
    return matches(result, "artistName", record.artist)
        && (matches(result, "collectionName", record.album) || matches(result, "trackName", record.title));
}

bool isDiacritic(char32_t c)
{
    return QChar::category(c) == QChar::Mark_NonSpacing && QChar::combiningClass(c) != 0;
}

}  // namespace

std::optional<QString> cacheKey(const NowPlaying& record)
{
    const QString second = record.album ? *record.album : record.title.value_or(QString());
    const QString key = (record.artist.value_or(QString()) + u'|' + second).toLower();
    if (key == u"|")
        return std::nullopt;
    return key;
}

std::vector<Query> queries(const NowPlaying& record)
{
    const QString artist = record.artist.value_or(QString());
    std::vector<Query> list;
    if (present(record.album))
        list.push_back({artist + u' ' + *record.album, albumEntity});
    if (present(record.title))
        list.push_back({artist + u' ' + *record.title, songEntity});
    return list;
}

std::optional<QUrl> requestUrl(const QString& base, const Query& query)
{
    QString root = base;
    while (root.endsWith(u'/'))
        root.chop(1);
    // Percent-encoding leaves only letters, digits and "-._~": no "&", "=", "+" or "#" survives.
    const QString address = root + u"/search?term="_s + QString::fromLatin1(QUrl::toPercentEncoding(query.term))
        + u"&entity="_s + QString::fromLatin1(QUrl::toPercentEncoding(query.entity)) + u"&limit=8&media=music"_s;
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || !isFetchable(url))
        return std::nullopt;
    return url;
}

std::optional<QUrl> artworkUrl(std::string_view responseBody, const NowPlaying& record)
{
    simdjson::dom::parser parser;
    simdjson::padded_string body(responseBody);
    element root;
    simdjson::error_code error = parser.parse(body).get(root);
    if (error == simdjson::NUMBER_ERROR) {
        // Valid JSON with a number beyond 64 bits; the numbers are never read here.
        if (const std::optional<std::string> rewritten = rewriteOutOfRangeNumbers(responseBody)) {
            body = simdjson::padded_string(*rewritten);
            error = parser.parse(body).get(root);
        }
    }
    if (error != simdjson::SUCCESS)
        return std::nullopt;

    const std::optional<std::vector<simdjson::dom::object>> candidates = results(root);
    if (!candidates)
        return std::nullopt;
    for (const simdjson::dom::object result : *candidates) {
        if (!qualifies(result, record))
            continue;
        // The first qualifying result decides, with or without an address.
        std::optional<QString> address = textField(result, "artworkUrl100");
        if (!address)
            return std::nullopt;
        const QString size = QString::number(targetPixels);
        address->replace(QStringLiteral("100x100bb"), size + u'x' + size + u"bb"_s);
        const QUrl url(*address, QUrl::StrictMode);
        if (!url.isValid())
            return std::nullopt;
        return url;
    }
    return std::nullopt;
}

bool fuzzyMatch(QStringView a, QStringView b)
{
    const QString left = normalize(a);
    const QString right = normalize(b);
    if (left.isEmpty() || right.isEmpty())
        return false;
    return left.contains(right) || right.contains(left);
}

QString normalize(QStringView text)
{
    // Decomposing first puts each accent in a combining mark of its own, which is dropped.
    const QList<uint> decomposed = text.toString().normalized(QString::NormalizationForm_D).toUcs4();
    QList<uint> bare;
    bare.reserve(decomposed.size());
    for (const uint c : decomposed) {
        if (!isDiacritic(c))
            bare.push_back(c);
    }
    const QList<uint> folded = QString::fromUcs4(reinterpret_cast<const char32_t*>(bare.constData()), bare.size())
                                   .toCaseFolded()
                                   .toLower()
                                   .toUcs4();
    QList<uint> kept;
    kept.reserve(folded.size());
    for (const uint c : folded) {
        if (QChar::isLetterOrNumber(c) || QChar::isMark(c))
            kept.push_back(c);
    }
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(kept.constData()), kept.size())
        .normalized(QString::NormalizationForm_C);
}

bool isFetchable(const QUrl& url)
{
    const QString scheme = url.scheme();
    return (scheme == u"http" || scheme == u"https") && !url.host().isEmpty();
}

}  // namespace CatalogueSearch
