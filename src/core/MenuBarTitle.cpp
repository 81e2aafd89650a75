#include "MenuBarTitle.h"

#include "TextLimits.h"

#include <QTextBoundaryFinder>

namespace {

constexpr int longestWholeTitle = 30;
constexpr int keptWhenClipped = 29;

// Spaces (general category Zs) and the tab; line breaks are not white space here. Every
// Zs character lies in the Basic Multilingual Plane, so UTF-16 units can be tested alone.
bool isTrimmed(QChar c)
{
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

// The offset (in UTF-16 units) after the first `count` grapheme clusters of `text`, or
// nothing when it has `count` or fewer.
std::optional<qsizetype> endOfClusters(const QString& text, int count)
{
    QTextBoundaryFinder clusters(QTextBoundaryFinder::Grapheme, text);
    for (int seen = 0; seen < count; ++seen) {
        if (clusters.toNextBoundary() == -1)
            return std::nullopt;
    }
    const qsizetype end = clusters.position();
    return end < text.size() ? std::optional(end) : std::nullopt;
}

QString trimmed(QStringView text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && isTrimmed(text[first]))
        ++first;
    while (last > first && isTrimmed(text[last - 1]))
        --last;
    return text.sliced(first, last - first).toString();
}

}  // namespace

std::optional<QString> menuBarTitle(const NowPlaying& now, bool withArtist)
{
    if (!now.hasTrack())
        return std::nullopt;
    // Capped texts, so that finding the first clusters stays cheap whatever a record holds.
    QString text = TextLimits::capped(*now.title);
    if (now.artist && withArtist)
        text += QStringLiteral(" \u2014 ") + TextLimits::capped(*now.artist);

    // More than 30 clusters means the 31st exists: the text past the first 30 is not empty.
    if (!endOfClusters(text, longestWholeTitle))
        return text;
    const qsizetype keptEnd = *endOfClusters(text, keptWhenClipped);
    return trimmed(QStringView(text).first(keptEnd)) + u'\u2026';
}
