#pragma once

#include <QByteArray>
#include <QImage>

#include <optional>

// Decodes cover art from encoded bytes in any format Qt's image plugins read. Covers
// come from outside, so an image larger than `maxArtworkEdge` on either side is refused
// before any pixel memory is allocated. None for anything that is not such an image.
inline constexpr int maxArtworkEdge = 8192;

std::optional<QImage> decodeArtwork(const QByteArray& bytes);
