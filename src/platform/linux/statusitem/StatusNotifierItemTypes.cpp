#include "StatusNotifierItemTypes.h"

#include <QDBusMetaType>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QtEndian>

#include <algorithm>
#include <array>

namespace {

constexpr std::array pixmapHeights{16, 22, 24, 32, 48};
// The widest shape drawn: no status icon is four times wider than tall.
constexpr int widestAspect = 4;

StatusIconPixmap networkOrderPixels(const QImage& image)
{
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    StatusIconPixmap pixmap{argb.width(), argb.height(), {}};
    pixmap.argb.resize(qsizetype(argb.width()) * argb.height() * 4);
    auto* out = reinterpret_cast<uchar*>(pixmap.argb.data());
    for (int y = 0; y < argb.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x, out += 4)
            qToBigEndian<quint32>(row[x], out);
    }
    return pixmap;
}

}  // namespace

QDBusArgument& operator<<(QDBusArgument& argument, const StatusIconPixmap& pixmap)
{
    argument.beginStructure();
    argument << pixmap.width << pixmap.height << pixmap.argb;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, StatusIconPixmap& pixmap)
{
    argument.beginStructure();
    argument >> pixmap.width >> pixmap.height >> pixmap.argb;
    argument.endStructure();
    return argument;
}

QDBusArgument& operator<<(QDBusArgument& argument, const StatusToolTip& toolTip)
{
    argument.beginStructure();
    argument << toolTip.iconName << toolTip.pixmaps << toolTip.title << toolTip.description;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, StatusToolTip& toolTip)
{
    argument.beginStructure();
    argument >> toolTip.iconName >> toolTip.pixmaps >> toolTip.title >> toolTip.description;
    argument.endStructure();
    return argument;
}

void registerStatusNotifierTypes()
{
    qDBusRegisterMetaType<StatusIconPixmap>();
    qDBusRegisterMetaType<StatusIconPixmaps>();
    qDBusRegisterMetaType<StatusToolTip>();
}

StatusIconPixmaps statusIconPixmaps(const QIcon& icon)
{
    StatusIconPixmaps pixmaps;
    if (icon.isNull())
        return pixmaps;
    for (const int height : pixmapHeights) {
        const QSize size = icon.actualSize(QSize(height * widestAspect, height));
        const bool drawn = std::any_of(pixmaps.cbegin(), pixmaps.cend(),
            [&](const StatusIconPixmap& pixmap) { return QSize(pixmap.width, pixmap.height) == size; });
        if (size.isEmpty() || drawn)  // an icon never drawn larger than its pixmap repeats its size
            continue;
        QImage image = icon.pixmap(size, 1.0).toImage();
        if (image.isNull())
            continue;
        if (image.size() != size)  // an engine may hand back another size; hosts trust the numbers
            image = image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        pixmaps.push_back(networkOrderPixels(image));
    }
    return pixmaps;
}
