// The smallest Qt 6 tray application: one icon in the status area and an event loop. Its
// resident size and idle cost are the floor any Qt status-area program starts from.

#include <QApplication>
#include <QPainter>
#include <QPixmap>
#include <QSystemTrayIcon>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    QPixmap pixmap(22, 22);
    pixmap.fill(Qt::transparent);
    QPainter(&pixmap).fillRect(5, 5, 12, 12, Qt::white);
    QSystemTrayIcon icon{QIcon(pixmap)};
    icon.setToolTip(QStringLiteral("Minimal tray"));
    icon.show();
    return QApplication::exec();
}
