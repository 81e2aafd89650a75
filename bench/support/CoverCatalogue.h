#pragma once

#include "LoopbackHttpServer.h"

#include <QByteArray>
#include <QString>

// A catalogue on loopback whose albums ("Album <n>" by "Band") all have real-sized covers.
namespace CoverCatalogue {

// A 1600 × 1600 JPEG that compresses like a photograph (about 400 KB).
QByteArray photographLikeJpeg();

QString albumName(int album);
inline const QString artistName = QStringLiteral("Band");

// Answers album searches with the album's own artwork address, and serves `albums`
// distinct addresses with `cover`.
void serve(LoopbackHttpServer& server, const QByteArray& cover, int albums);

}  // namespace CoverCatalogue
