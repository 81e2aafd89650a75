// The texts made from a record's values: the status item's title (menuBarTitle) and the
// progress bar's time labels and fill (Progress).
//
// Input: two doubles from the first 16 bytes (any bit pattern: not-a-number, infinities,
// huge, negative, subnormal), missing bytes being zero; the rest is "title<TAB>artist".
// Besides crashes, it checks the shapes the functions promise.

#include "MenuBarTitle.h"
#include "Progress.h"
#include "QuietQt.h"

#include <QRegularExpression>
#include <QTextBoundaryFinder>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

[[noreturn]] void fail(const char* what, const QString& text)
{
    std::fprintf(stderr, "%s: \"%s\"\n", what, qUtf8Printable(text));
    std::abort();
}

double doubleAt(const std::uint8_t* data, std::size_t size, std::size_t at)
{
    unsigned char bytes[sizeof(double)] = {};
    if (at < size)
        std::memcpy(bytes, data + at, std::min(sizeof bytes, size - at));
    double value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

int clusters(const QString& text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

void checkTime(double seconds)
{
    static const QRegularExpression shape(QStringLiteral("^([0-9]+):([0-9]{2})$"));
    const QString text = Progress::timeString(seconds);
    const QRegularExpressionMatch match = shape.match(text);
    if (!match.hasMatch())
        fail("time label of the wrong shape", text);
    const qint64 minutes = match.captured(1).toLongLong();
    const qint64 rest = match.captured(2).toLongLong();
    qint64 whole = std::numeric_limits<qint64>::max();
    if (!std::isfinite(seconds) || seconds < 0)
        whole = 0;
    else if (seconds < 9223372036854775808.0)
        whole = qint64(seconds);
    if (rest >= 60 || minutes != whole / 60 || rest != whole % 60)
        fail("time label of the wrong value", text);
}

void checkTitle(const NowPlaying& now)
{
    const std::optional<QString> title = menuBarTitle(now);
    if (!now.hasTrack()) {
        if (title)
            fail("a title without a track", *title);
        return;
    }
    if (!title)
        fail("no title for a track", *now.title);
    const QString whole = now.artist ? *now.title + QStringLiteral(" \u2014 ") + *now.artist : *now.title;
    if (clusters(whole) <= 30) {
        if (*title != whole)
            fail("a short title changed", *title);
        return;
    }
    if (!title->endsWith(u'\u2026') || clusters(*title) > 30)
        fail("a long title clipped wrongly", *title);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    silenceQtMessages();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const double position = doubleAt(data, size, 0);
    const double duration = doubleAt(data, size, sizeof(double));
    checkTime(position);
    checkTime(duration);
    const double fill = Progress::fillFraction(position, duration);
    if (!(fill >= 0 && fill <= 1))
        fail("fill outside [0, 1]", QString::number(fill));

    const std::size_t textStart = std::min(size, 2 * sizeof(double));
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data) + textStart, qsizetype(size - textStart));
    const qsizetype tab = text.indexOf(u'\t');
    NowPlaying now;
    now.title = tab < 0 ? text : text.first(tab);
    if (tab >= 0 && tab + 1 < text.size())
        now.artist = text.sliced(tab + 1);  // as decoded from a payload: never empty
    checkTitle(now);
    return 0;
}
