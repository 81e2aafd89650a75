#include "ArtworkDecoding.h"

#include <QBuffer>
#include <QImageReader>

#include <algorithm>

namespace {

// The largest image accepted, in megabytes of 32-bit pixels: the reader refuses to
// allocate more even for formats whose size it only learns while decoding.
constexpr int allocationLimitMegabytes = maxArtworkEdge / 1024 * maxArtworkEdge / 1024 * 4;

bool withinEdgeLimit(QSize size)
{
    return size.width() <= maxArtworkEdge && size.height() <= maxArtworkEdge;
}

}  // namespace

QSize artworkDisplaySize(QSize size, int displayEdge)
{
    if (displayEdge <= 0 || size.isEmpty() || std::min(size.width(), size.height()) <= displayEdge)
        return size;
    return size.scaled(displayEdge, displayEdge, Qt::KeepAspectRatioByExpanding).expandedTo(QSize(1, 1));
}

std::optional<QImage> decodeArtwork(const QByteArray& bytes, std::optional<int> displayEdge)
{
    QByteArray data = bytes;  // shared, not copied: QBuffer wants a non-const array
    QBuffer buffer(&data);
    if (!buffer.open(QIODevice::ReadOnly))
        return std::nullopt;
    QImageReader reader(&buffer);
    reader.setAllocationLimit(allocationLimitMegabytes);
    const QSize size = reader.size();
    if (size.isValid() && !withinEdgeLimit(size))
        return std::nullopt;
    const QSize shown = displayEdge && size.isValid() ? artworkDisplaySize(size, *displayEdge) : size;
    if (shown != size)
        reader.setScaledSize(shown);
    QImage image;
    if (!reader.read(&image) || image.isNull())
        return std::nullopt;
    if (!size.isValid()) {
        // A format that tells its size only once decoded: judged and scaled now.
        if (!withinEdgeLimit(image.size()))
            return std::nullopt;
        if (displayEdge) {
            const QSize fitted = artworkDisplaySize(image.size(), *displayEdge);
            if (fitted != image.size())
                image = image.scaled(fitted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        }
    }
    if (!withinEdgeLimit(image.size()))
        return std::nullopt;
    return image;
}
