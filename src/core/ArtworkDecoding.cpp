#include "ArtworkDecoding.h"

#include <QBuffer>
#include <QImageReader>

namespace {

// The largest image accepted, in megabytes of 32-bit pixels: the reader refuses to
// allocate more even for formats whose size it only learns while decoding.
constexpr int allocationLimitMegabytes = maxArtworkEdge / 1024 * maxArtworkEdge / 1024 * 4;

}  // namespace

std::optional<QImage> decodeArtwork(const QByteArray& bytes)
{
    QByteArray data = bytes;  // shared, not copied: QBuffer wants a non-const array
    QBuffer buffer(&data);
    if (!buffer.open(QIODevice::ReadOnly))
        return std::nullopt;
    QImageReader reader(&buffer);
    reader.setAllocationLimit(allocationLimitMegabytes);
    const QSize size = reader.size();
    if (size.isValid() && (size.width() > maxArtworkEdge || size.height() > maxArtworkEdge))
        return std::nullopt;
    QImage image;
    if (!reader.read(&image) || image.isNull())
        return std::nullopt;
    if (image.width() > maxArtworkEdge || image.height() > maxArtworkEdge)
        return std::nullopt;
    return image;
}
