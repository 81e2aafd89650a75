#pragma once

#include <QBuffer>
#include <QImage>

#include <string>

// Encoded images for tests: a PNG or JPEG of a given size in one colour, and a PNG's base64.
inline QByteArray imageBytes(int width, int height, QColor colour, const char* format)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

inline QByteArray pngBytes(int width, int height, QColor colour = Qt::red)
{
    return imageBytes(width, height, colour, "PNG");
}

inline QByteArray jpegBytes(int width, int height)
{
    return imageBytes(width, height, Qt::darkCyan, "JPEG");
}

inline std::string pngBase64(int width, int height)
{
    return pngBytes(width, height).toBase64().toStdString();
}
