#include "TextLimits.h"

#include <QTextBoundaryFinder>

#include <algorithm>

namespace TextLimits {

QString cutAtGrapheme(const QString& text, qsizetype maxLength)
{
    if (text.size() <= maxLength)
        return text;
    if (maxLength <= 0)
        return {};
    // Whether `maxLength` is a boundary depends on what comes before it and on the code
    // point after it (two units at most); the rest of the text is never looked at.
    const QStringView window = QStringView(text).first(std::min(text.size(), maxLength + 2));
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, window.data(), window.size());
    graphemes.setPosition(maxLength);
    qsizetype end = graphemes.isAtBoundary() ? maxLength : graphemes.toPreviousBoundary();
    if (end <= 0)
        end = text[maxLength - 1].isHighSurrogate() ? maxLength - 1 : maxLength;
    return text.first(end);
}

QString capped(const QString& text)
{
    return cutAtGrapheme(text, maxTextLength);
}

QString cappedFromUtf8(QByteArrayView text)
{
    // UTF-8 takes at most 3 bytes per UTF-16 unit, so this many bytes hold the cap and the
    // code point after it, even when the last sequence is cut short (and decodes to a
    // replacement character past them).
    constexpr qsizetype enoughBytes = 3 * (maxTextLength + 3);
    return capped(QString::fromUtf8(text.first(std::min(text.size(), enoughBytes))));
}

}  // namespace TextLimits
