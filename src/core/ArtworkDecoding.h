#pragma once

#include <QByteArray>
#include <QImage>

#include <optional>

// Decodes cover art from encoded bytes in any format Qt's image plugins read. Covers
// come from outside, so an image larger than `maxArtworkEdge` on either side is refused
// before any pixel memory is allocated. None for anything that is not such an image.
inline constexpr int maxArtworkEdge = 8192;

// With a `displayEdge`, a cover whose shorter side is longer than that is decoded scaled
// down, its aspect kept, so that its shorter side is `displayEdge` pixels: all that a
// square of that side, which the cover fills and is cropped to, can show. Formats that
// decode at a fraction of their size (JPEG) then never hold the full-size pixels. The
// edge limit applies to the cover as encoded, whatever size it is decoded at.
std::optional<QImage> decodeArtwork(const QByteArray& bytes, std::optional<int> displayEdge = std::nullopt);

// The size decodeArtwork() decodes a cover of `size` at for `displayEdge`.
QSize artworkDisplaySize(QSize size, int displayEdge);
