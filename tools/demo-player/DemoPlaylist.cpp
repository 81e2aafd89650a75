/*
 * Paints one cover per album, saves each as an image file and builds the fixed track list that
 * points at them. makeDemoPlaylist runs writeCover once per album, which paints a gradient, lets
 * the album's motif function draw over it, then picks file name and address by profile. Albums and
 * covers are matched by position, and tracks pick their album by that same index, so tracks on one
 * album share one cover address. The motifs work in fixed pixel coordinates derived from
 * coverSize.
 */
#include "DemoPlaylist.h"

#include <QColor>
#include <QDir>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QUrl>

#include <functional>

namespace {

constexpr int coverSize = 600;

// Draws an album's motif over its background gradient.
using Motif = std::function<void(QPainter&)>;

// Links the painted cover to the track list: the title goes into the tracks, while id and fileName
// are alternative sources for the cover's file name, chosen by profile.
struct Album {
    QString id;  // digits, as TIDAL numbers its albums
    QString title;
    QString fileName;
    QColor top;
    QColor bottom;
    Motif motif;
};

// Rings grow outwards and fade: ring 0 has radius 40 and alpha 200, ring 5 radius 250 and alpha
// 60. With half the 14-pixel pen added, the outermost reaches 257, inside the 300 from centre to
// edge.
void concentricRings(QPainter& painter)
{
    painter.setBrush(Qt::NoBrush);
    for (int ring = 0; ring < 6; ++ring) {
        painter.setPen(QPen(QColor(255, 255, 255, 200 - ring * 28), 14));
        const int radius = 40 + ring * 42;
        painter.drawEllipse(QPoint(coverSize / 2, coverSize / 2), radius, radius);
    }
}

// Each layer is smaller and more opaque than the one below, so the overlap brightens towards the
// middle. The last has inset 165: its apex is at y 255 and its base at y 455, from x 245 to 355.
void stackedTriangles(QPainter& painter)
{
    painter.setPen(Qt::NoPen);
    for (int layer = 0; layer < 4; ++layer) {
        painter.setBrush(QColor(255, 240, 200, 70 + layer * 45));
        const int inset = layer * 55;
        QPainterPath triangle;
        triangle.moveTo(coverSize / 2, 90 + inset);
        triangle.lineTo(coverSize - 80 - inset, coverSize - 90 - inset / 3);
        triangle.lineTo(80 + inset, coverSize - 90 - inset / 3);
        triangle.closeSubpath();
        painter.drawPath(triangle);
    }
}

void diagonalStripes(QPainter& painter)
{
    painter.setPen(QPen(QColor(20, 40, 20, 150), 26));
    // Each line climbs to the right by a full cover width, so the offsets must begin at
    // -coverSize; starting at 0 would leave the upper left half bare.
    for (int offset = -coverSize; offset < coverSize; offset += 70)
        painter.drawLine(offset, coverSize, offset + coverSize, 0);
}

void dotGrid(QPainter& painter)
{
    painter.setPen(Qt::NoPen);
    constexpr int cells = 6;
    constexpr int step = coverSize / cells;
    for (int row = 0; row < cells; ++row) {
        for (int column = 0; column < cells; ++column) {
            // Dots grow towards the lower right, from radius 8 to 38 in cells 100 pixels wide, so
            // neighbours stay apart. Alpha rises from 60 to 235, within the 255 limit.
            const int radius = 8 + (row + column) * 3;
            painter.setBrush(QColor(255, 255, 255, 60 + (row * cells + column) * 5));
            painter.drawEllipse(QPoint(column * step + step / 2, row * step + step / 2), radius, radius);
        }
    }
}

// Writes the album's cover into `directory` as the profile's player names it; returns the
// address the player gives it, or nothing when it cannot be written.
QString writeCover(const Album& album, const QDir& directory, MprisProfile profile, const QString& remoteArtBase)
{
    // A new QImage has undefined pixels; the gradient fill below covers the whole area before the
    // motif is drawn.
    QImage image(coverSize, coverSize, QImage::Format_RGB32);
    {
        // The inner block destroys the painter, and so finishes the painting, before the image is
        // saved.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        QLinearGradient background(0, 0, coverSize, coverSize);
        background.setColorAt(0, album.top);
        background.setColorAt(1, album.bottom);
        painter.fillRect(image.rect(), background);
        album.motif(painter);
    }
    QString fileName;
    switch (profile) {
    case MprisProfile::demo:
        fileName = album.fileName;
        break;
    case MprisProfile::tidalHifi:
        fileName = album.id + QStringLiteral(".jpg");
        break;
    case MprisProfile::highTide:
        fileName = album.id + QStringLiteral("_320.jpg");
        break;
    }
    const QString path = directory.filePath(fileName);
    // An empty address becomes the track's empty artUrl, so a failed save costs the cover and not
    // the track.
    if (!image.save(path))  // in the format its name says
        return {};
    if (profile == MprisProfile::tidalHifi)
        return remoteArtBase + QLatin1Char('/') + fileName;
    return QUrl::fromLocalFile(path).toString();
}

QString trackId(int number)
{
    return QStringLiteral("/app/vellum/demo/track/%1").arg(number);
}

constexpr qint64 minutesAndSeconds(int minutes, int seconds)
{
    // Widening to qint64 first keeps the product out of int, which would overflow beyond about 35
    // minutes. For 3 min 12 s: 192 seconds, giving 192'000'000.
    return (qint64(minutes) * 60 + seconds) * 1'000'000;
}

}  // namespace

std::vector<DemoTrack> makeDemoPlaylist(const QString& coverDirectory, MprisProfile profile,
    const QString& remoteArtBase)
{
    const std::vector<Album> albums{
        {QStringLiteral("310512745"), QStringLiteral("Harbour Lights"), QStringLiteral("harbour-lights.png"),
            QColor(16, 32, 84), QColor(22, 150, 150), concentricRings},
        {QStringLiteral("310512790"), QStringLiteral("Paper Satellites"), QStringLiteral("paper-satellites.png"),
            QColor(250, 140, 40), QColor(190, 30, 120), stackedTriangles},
        {QStringLiteral("310513024"), QStringLiteral("Northbound Static"), QStringLiteral("northbound-static.png"),
            QColor(60, 150, 70), QColor(230, 220, 80), diagonalStripes},
        {QStringLiteral("310513311"), QStringLiteral("Velvet Arithmetic"), QStringLiteral("velvet-arithmetic.png"),
            QColor(70, 30, 120), QColor(230, 110, 170), dotGrid},
    };

    const QDir directory(coverDirectory);
    // Creates the directory itself, with its parents. If that fails, the saves fail too and the
    // addresses come back empty.
    directory.mkpath(QStringLiteral("."));
    // Gets one entry per album, even an empty one, so covers[i] belongs to albums[i].
    std::vector<QString> covers;
    for (const Album& album : albums)
        covers.push_back(writeCover(album, directory, profile, remoteArtBase));

    const QString quietMeridian = QStringLiteral("The Quiet Meridian");
    return {
        {trackId(1), QStringLiteral("Salt on the Window"), {quietMeridian}, albums[0].title,
            minutesAndSeconds(3, 12), covers[0], QStringLiteral("310512746")},
        {trackId(2), QStringLiteral("Orbit of Small Things"),
            {QStringLiteral("Ada Fenwick"), QStringLiteral("Juno Marsh")}, albums[1].title, minutesAndSeconds(3, 41),
            covers[1], QStringLiteral("310512791")},
        {trackId(3), QStringLiteral("Lantern Season"), {quietMeridian}, albums[0].title, minutesAndSeconds(2, 47),
            covers[0], QStringLiteral("310512749")},
        {trackId(4), QStringLiteral("Signal Fires"), {QStringLiteral("Kestrel Union")}, albums[2].title,
            minutesAndSeconds(2, 28), covers[2], QStringLiteral("310513025")},
        {trackId(5), QStringLiteral("Counting Backwards"), {QStringLiteral("Mira Castellane")}, albums[3].title,
            minutesAndSeconds(3, 55), covers[3], QStringLiteral("310513312")},
    };
}
