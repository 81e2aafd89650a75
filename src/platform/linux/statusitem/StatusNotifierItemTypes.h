#pragma once

#include <QByteArray>
#include <QDBusArgument>
#include <QList>
#include <QMetaType>
#include <QString>

class QIcon;

// The structures a StatusNotifierItem publishes, as they go over D-Bus.

// One rendering of an icon, D-Bus signature (iiay): width, height and ARGB32 pixels in
// network byte order, row by row.
struct StatusIconPixmap {
    int width = 0;
    int height = 0;
    QByteArray argb;

    friend bool operator==(const StatusIconPixmap&, const StatusIconPixmap&) = default;
};
using StatusIconPixmaps = QList<StatusIconPixmap>;

// The tooltip, signature (sa(iiay)ss): icon name, icon pixmaps, title, description.
struct StatusToolTip {
    QString iconName;
    StatusIconPixmaps pixmaps;
    QString title;
    QString description;
};

QDBusArgument& operator<<(QDBusArgument& argument, const StatusIconPixmap& pixmap);
const QDBusArgument& operator>>(const QDBusArgument& argument, StatusIconPixmap& pixmap);
QDBusArgument& operator<<(QDBusArgument& argument, const StatusToolTip& toolTip);
const QDBusArgument& operator>>(const QDBusArgument& argument, StatusToolTip& toolTip);

Q_DECLARE_METATYPE(StatusIconPixmap)
Q_DECLARE_METATYPE(StatusToolTip)

// Makes the structures known to QtDBus; safe to call more than once.
void registerStatusNotifierTypes();

// `icon` drawn on square canvases of the sizes panels commonly use, centred and keeping its
// shape: hosts scale a pixmap to their icon size along one side, and some (MATE's panel)
// mis-scale one that is not square. A null icon gives none.
StatusIconPixmaps statusIconPixmaps(const QIcon& icon);
