/*
 * Builds one noisy JPEG and makes a loopback server answer as a cover catalogue. Search replies
 * are put together on request, with an artwork address hashed from the album in the term; the
 * image paths are registered up front from the same hash, so both must form the album name alike.
 */
#include "CoverCatalogue.h"

#include <QBuffer>
#include <QImage>

#include <algorithm>
#include <random>

namespace CoverCatalogue {

using namespace Qt::StringLiterals;

QByteArray photographLikeJpeg()
{
    // Soft gradients under fine noise, tuned to land near 400 KB at the usual quality.
    QImage image(1600, 1600, QImage::Format_RGB32);
    std::mt19937 random(7);
    std::uniform_int_distribution<int> noise(-17, 17);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // At x = 1599 the gradient gives 254, and noise of 17 would make 271; unclamped, qRgb
            // would keep only the low eight bits, 15.
            const int r = std::clamp(x * 255 / 1600 + noise(random), 0, 255);
            const int g = std::clamp(y * 255 / 1600 + noise(random), 0, 255);
            const int b = std::clamp((x + y) * 255 / 3200 + noise(random), 0, 255);
            line[x] = qRgb(r, g, b);
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 80);
    return bytes;
}

QString albumName(int album)
{
    return u"Album %1"_s.arg(album);
}

void serve(LoopbackHttpServer& server, const QByteArray& cover, int albums)
{
    server.serve(u"/search"_s, [&server](const LoopbackHttpServer::Request& request) {
        // Drops the artist and one separator: "Band Album 3" loses five characters and leaves
        // "Album 3".
        const QString album = request.query.queryItemValue(u"term"_s, QUrl::FullyDecoded).mid(artistName.size() + 1);
        const QString art = server.url(u"/art/"_s + QString::number(qHash(album)) + u"/100x100bb.jpg"_s);
        return LoopbackHttpServer::Response{200,
            (u"{\"results\":[{\"artistName\":\""_s + artistName + u"\",\"collectionName\":\""_s + album
                + u"\",\"artworkUrl100\":\""_s + art + u"\"}]}"_s)
                .toUtf8()};
    });
    for (int i = 0; i < albums; ++i) {
        // Replies name the 100x100bb size but only 1600x1600bb is registered, so a client must
        // change the size to get the cover.
        server.serve(u"/art/"_s + QString::number(qHash(albumName(i))) + u"/1600x1600bb.jpg"_s,
            LoopbackHttpServer::Response{200, cover, "image/jpeg"});
    }
}

}  // namespace CoverCatalogue
