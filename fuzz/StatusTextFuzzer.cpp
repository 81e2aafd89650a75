// The texts made from a record's values: the status item's title (menuBarTitle), its
// tooltips (ToolTipText), the progress bar's time labels and fill (Progress); and the status
// item's wheel (WheelNotches), whose deltas any host may send.
//
// Input: two doubles from the first 16 bytes (any bit pattern: not-a-number, infinities,
// huge, negative, subnormal), missing bytes being zero; the rest is "title<TAB>artist". The
// same bytes read as 32-bit integers are a wheel's notch and the deltas that follow it.
// Besides crashes, it checks the shapes the functions promise.

#include "MenuBarTitle.h"
#include "Progress.h"
#include "QuietQt.h"
#include "ToolTipText.h"
#include "WheelNotches.h"

#include <QRegularExpression>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextDocument>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>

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

// Markup that shows `plain` as it is: no character of it read as markup, and every entity
// one of the five the escaping writes.
void checkEscaped(const QString& markup, const QString& plain)
{
    static const QRegularExpression entityOrMarkup(QStringLiteral("&(?!(amp|lt|gt|quot|#39);)|[<>\"']"));
    if (entityOrMarkup.match(markup).hasMatch())
        fail("markup left in an escaped text", plain);
}

// What a reader of rich text shows for `markup`; empty when it would load an image.
std::optional<QString> shownAsRichText(const QString& markup)
{
    QTextDocument document;
    document.setHtml(markup);
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
            if (fragment.fragment().charFormat().isImageFormat())
                return std::nullopt;
        }
    }
    return document.toPlainText();
}

// Characters Qt's rich text itself turns into others: line and paragraph breaks, other
// control characters, the no-break space (read back as a space).
bool richTextKeeps(const QString& text)
{
    for (const QChar c : text) {
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format
            || c.category() == QChar::Separator_Line || c.category() == QChar::Separator_Paragraph
            || c == QChar::Nbsp || c == QChar::ObjectReplacementCharacter || c == QChar::ReplacementCharacter)
            return false;
    }
    return true;
}

void checkToolTips(const QString& title)
{
    const QString description = ToolTipText::notifierDescription(title);
    checkEscaped(description, title);

    static const QString trayStart = QStringLiteral("<p style=\"white-space:pre\">");
    const QString tray = ToolTipText::trayToolTip(title);
    if (!tray.startsWith(trayStart) || !tray.endsWith(QStringLiteral("</p>")) || !Qt::mightBeRichText(tray))
        fail("a tray tooltip Qt may not read as rich text", tray);
    checkEscaped(tray.sliced(trayStart.size(), tray.size() - trayStart.size() - 4), title);
    const std::optional<QString> shown = shownAsRichText(tray);
    if (!shown)
        fail("a tray tooltip with an image", tray);
    const QString trimmed = title.trimmed();
    if (richTextKeeps(trimmed) && *shown != (trimmed.isEmpty() ? QStringLiteral("Vellum") : trimmed))
        fail("a tray tooltip that does not show the title", *shown);
}

std::int32_t int32At(const std::uint8_t* data, std::size_t at)
{
    std::int32_t value;
    std::memcpy(&value, data + at, sizeof value);
    return value;
}

// Whole notches only: within a run of deltas of one sign exactly the run's sum over the notch
// (less one for each count cut to INT_MAX), and none of a run left to the next.
void checkWheel(const std::uint8_t* data, std::size_t size)
{
    if (size < sizeof(std::int32_t))
        return;
    const std::int32_t notchAsked = int32At(data, 0);
    WheelNotches wheel(notchAsked);
    const __int128 notch = wheel.notch();
    if (notch < 1 || (notchAsked >= 1 && notch != notchAsked))
        fail("a notch of the wrong size", QString::number(notchAsked));
    __int128 runSum = 0;
    __int128 runNotches = 0;
    __int128 cut = 0;
    const auto endRun = [&] {
        const __int128 whole = runSum / notch;
        const __int128 shortBy = (whole < 0 ? -whole : whole) - (runNotches < 0 ? -runNotches : runNotches);
        if ((whole != 0 && runNotches != 0 && (whole < 0) != (runNotches < 0)) || shortBy < 0 || shortBy > cut)
            fail("notches that are not the run's whole notches", QString::number(static_cast<long long>(runNotches)));
        runSum = runNotches = cut = 0;
    };
    for (std::size_t at = sizeof(std::int32_t); at + sizeof(std::int32_t) <= size; at += sizeof(std::int32_t)) {
        const std::int32_t delta = int32At(data, at);
        if ((delta > 0 && runSum < 0) || (delta < 0 && runSum > 0))
            endRun();
        const int notches = wheel.add(delta);
        if (notches == std::numeric_limits<int>::min())
            fail("a notch count that cannot be turned round", QString::number(notches));
        cut += notches == std::numeric_limits<int>::max() || notches == -std::numeric_limits<int>::max();
        runSum += delta;
        runNotches += notches;
    }
    endRun();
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
    checkToolTips(text);
    checkWheel(data, size);
    return 0;
}
