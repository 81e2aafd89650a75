#pragma once

#include <QByteArrayView>
#include <QString>

// How much of a player's texts (title, artist, album, ids) Vellum keeps. A player may send
// a title of millions of characters; carried whole, it freezes the panel that lays it out.
// The adapter cuts each text before it writes it, and Vellum cuts again when it decodes
// the stream, both with these functions.
namespace TextLimits {

// The longest text kept, in UTF-16 units: far more than any panel line or status label
// shows, small enough to lay out at once.
inline constexpr qsizetype maxTextLength = 4096;
// The most artists of one track joined into its artist text.
inline constexpr qsizetype maxArtists = 64;

// `text` when it is at most `maxLength` UTF-16 units long; else its longest prefix that
// ends on a grapheme boundary and fits, so that no surrogate pair or combining sequence is
// split. Only when a single grapheme is longer than `maxLength` is it cut inside, between
// two code points. Looks at no more than about `maxLength` units of `text`.
QString cutAtGrapheme(const QString& text, qsizetype maxLength);

// cutAtGrapheme(text, maxTextLength).
QString capped(const QString& text);

// The UTF-8 `text` decoded and capped, decoding no more of it than the cap can keep.
QString cappedFromUtf8(QByteArrayView text);

}  // namespace TextLimits
