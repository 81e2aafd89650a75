#pragma once

#include "StatusNotifierItemTypes.h"
#include "VellumIdentity.h"

#include <QDBusAbstractAdaptor>
#include <QDBusObjectPath>
#include <QPoint>
#include <QString>

#include <functional>

// The org.kde.StatusNotifierItem interface (with the Ayatana label extension) of a
// StatusNotifierItem: it publishes the values it is given, announces changes with the
// interface's signals, and hands the host's clicks, in root-window pixels, to its owner.
// Everything but the icon, its theme path, the label and the tooltip's text is fixed; the
// menu is the one exported at `menuPath`.
class StatusNotifierItemAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierItem")
    Q_PROPERTY(QString Category READ category)
    Q_PROPERTY(QString Id READ id)
    Q_PROPERTY(QString Title READ title)
    Q_PROPERTY(QString Status READ status)
    Q_PROPERTY(int WindowId READ windowId)
    Q_PROPERTY(QString IconName READ iconName)
    Q_PROPERTY(StatusIconPixmaps IconPixmap READ iconPixmap)
    Q_PROPERTY(QString IconThemePath READ iconThemePath)
    Q_PROPERTY(QString OverlayIconName READ noIconName)
    Q_PROPERTY(StatusIconPixmaps OverlayIconPixmap READ noIconPixmap)
    Q_PROPERTY(QString AttentionIconName READ noIconName)
    Q_PROPERTY(StatusIconPixmaps AttentionIconPixmap READ noIconPixmap)
    Q_PROPERTY(QString AttentionMovieName READ noIconName)
    Q_PROPERTY(StatusToolTip ToolTip READ toolTip)
    Q_PROPERTY(bool ItemIsMenu READ itemIsMenu)
    Q_PROPERTY(QDBusObjectPath Menu READ menu)
    // The icon's description for screen readers (an extension GNOME's and KDE's hosts read).
    Q_PROPERTY(QString IconAccessibleDesc READ iconAccessibleDescription)
    Q_PROPERTY(QString AttentionAccessibleDesc READ noIconName)
    Q_PROPERTY(QString XAyatanaLabel READ label)
    Q_PROPERTY(QString XAyatanaLabelGuide READ labelGuide)

public:
    struct Handlers {
        std::function<void(QPoint devicePoint)> activate;
        std::function<void(QPoint devicePoint)> contextMenu;
        std::function<void(QPoint devicePoint)> secondaryActivate;
        std::function<void(int delta)> verticalScroll;  // horizontal turns do nothing
    };

    StatusNotifierItemAdaptor(QObject* exported, const QString& menuPath, Handlers handlers);

    // Each announces a change, and only a change, to the host.
    void setIcon(const QString& name, const StatusIconPixmaps& pixmaps, const QString& accessibleDescription);
    void setIconThemePath(const QString& path);
    void setLabel(const QString& label);
    // Markup, as the protocol has the description (ToolTipText makes it).
    void setToolTipDescription(const QString& description);
    // An item without a tooltip offers hosts neither title nor text to show.
    void setToolTipOffered(bool offered);
    // Whether hosts are offered the icon's theme name, or only its pixels.
    void setIconNameOffered(bool offered);

    QString category() const { return QStringLiteral("ApplicationStatus"); }
    QString id() const { return VellumIdentity::applicationName; }
    QString title() const { return VellumIdentity::applicationName; }
    QString status() const { return QStringLiteral("Active"); }
    int windowId() const { return 0; }
    QString iconName() const { return m_iconNameOffered ? m_iconName : QString(); }
    StatusIconPixmaps iconPixmap() const { return m_iconPixmaps; }
    QString iconAccessibleDescription() const { return m_iconAccessibleDescription; }
    QString iconThemePath() const { return m_iconThemePath; }
    QString noIconName() const { return {}; }
    StatusIconPixmaps noIconPixmap() const { return {}; }
    StatusToolTip toolTip() const { return m_toolTipOffered ? m_toolTip : StatusToolTip(); }
    // A click activates the item; hosts show the menu on a right click (or where a click
    // always opens the menu).
    bool itemIsMenu() const { return false; }
    QDBusObjectPath menu() const { return m_menuPath; }
    QString label() const { return m_label; }
    QString labelGuide() const { return {}; }

public slots:
    void Activate(int x, int y);
    void SecondaryActivate(int x, int y);
    // The Ayatana hosts' middle click.
    void XAyatanaSecondaryActivate(uint timestamp);
    void ContextMenu(int x, int y);
    void Scroll(int delta, const QString& orientation);

signals:
    void NewTitle();
    void NewIcon();
    void NewAttentionIcon();
    void NewOverlayIcon();
    void NewToolTip();
    void NewStatus(const QString& status);
    void XAyatanaNewLabel(const QString& label, const QString& guide);

private:
    Handlers m_handlers;
    QDBusObjectPath m_menuPath;
    QString m_iconName;
    StatusIconPixmaps m_iconPixmaps;
    QString m_iconAccessibleDescription;
    QString m_iconThemePath;
    QString m_label;
    StatusToolTip m_toolTip;
    bool m_toolTipOffered = true;
    bool m_iconNameOffered = true;
};
