#pragma once

#include <QBuffer>
#include <QImage>

#include <string>

// Encoded images for tests: a PNG of a given size in one colour, and its base64.
inline QByteArray pngBytes(int width, int height, QColor colour = Qt::red)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

inline std::string pngBase64(int width, int height)
{
    return pngBytes(width, height).toBase64().toStdString();
}
