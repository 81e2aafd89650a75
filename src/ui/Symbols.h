#pragma once
#include <QFont>
#include <QPainterPath>
#include <QStringView>

// Glyphs for the player's buttons and marks, drawn as vector outlines so they stay sharp at
// any size and pixel ratio. Sizes follow a font's: a glyph at point size s is about as
// tall as a capital letter of a font of s pixels, and heavier weights draw thicker lines.
namespace Symbols {

// Whether `name` is one of the known glyphs:
// "shuffle", "backward.fill", "play.fill", "pause.fill", "forward.fill", "repeat",
// "repeat.1" (the loop with a "1" in it), "arrow.up.forward", "music.note".
bool contains(QStringView name);

// The glyph's outline for filling with the non-zero rule (Qt::WindingFill), in logical
// pixels, with its bounding box centred on (0, 0). Empty for an unknown name or a
// non-finite / non-positive size.
QPainterPath glyph(QStringView name, qreal pointSize, QFont::Weight weight);

}  // namespace Symbols
