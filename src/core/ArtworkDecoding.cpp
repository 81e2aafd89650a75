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

// The common cover formats by their first bytes. Told the format and not to look further,
// the reader loads that format's plugin alone; left to find it, it loads every image plugin
// there is (and the libraries behind them, a megabyte in all) to ask each, even when told
// the format. Empty for anything else, which the reader then recognises by asking them.
QByteArray formatByContent(const QByteArray& bytes)
{
    if (bytes.startsWith("\xFF\xD8\xFF"))
        return QByteArrayLiteral("jpeg");
    if (bytes.startsWith("\x89PNG\r\n\x1A\n"))
        return QByteArrayLiteral("png");
    if (bytes.startsWith("GIF87a") || bytes.startsWith("GIF89a"))
        return QByteArrayLiteral("gif");
    if (bytes.startsWith("RIFF") && bytes.mid(8, 4) == "WEBP")
        return QByteArrayLiteral("webp");
    return {};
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
    const QByteArray format = formatByContent(bytes);
    QImageReader reader(&buffer, format);
    reader.setAutoDetectImageFormat(format.isEmpty());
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
