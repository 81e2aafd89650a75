#include "LinuxStatusItem.h"

#include "StatusItemLogging.h"
#include "StatusNotifierItem.h"
#include "ToolTipText.h"

#include <QCursor>
#include <QWheelEvent>

LinuxStatusItem::LinuxStatusItem(QDBusConnection bus, QObject* parent)
    : StatusItem(parent)
    , m_item(new StatusNotifierItem(std::move(bus), this))
{
    connect(m_item, &StatusItem::activated, this, &StatusItem::activated);
    connect(m_item, &StatusItem::contextMenuRequested, this, &StatusItem::contextMenuRequested);
    connect(m_item, &StatusItem::secondaryActivated, this, &StatusItem::secondaryActivated);
    connect(m_item, &StatusItem::wheelTurned, this, &StatusItem::wheelTurned);
    connect(m_item, &StatusItem::buttonChanged, this, &LinuxStatusItem::announceButton);
    connect(m_item, &StatusNotifierItem::watcherPresenceChanged, this, &LinuxStatusItem::followWatcher);
    m_trayFallback.setSingleShot(true);
    m_trayFallback.setTimerType(Qt::CoarseTimer);
    m_trayFallback.setInterval(trayFallbackDelay);
    connect(&m_trayFallback, &QTimer::timeout, this, [this] {
        showTrayIcon();
        announceButton();
        tellIfNowhereToShow();
    });
    connect(&m_xembedTray, &XEmbedTrayWatch::trayChanged, this, &LinuxStatusItem::followTray);
    followWatcher();
}

LinuxStatusItem::~LinuxStatusItem() = default;

void LinuxStatusItem::setIconThemePath(const QString& path)
{
    m_item->setIconThemePath(path);
}

bool LinuxStatusItem::hasButton() const
{
    // Qt docks its tray icon in whichever tray there is, and in none while there is none.
    return m_item->hasButton() || (m_tray != nullptr && m_xembedTray.hasTray());
}

void LinuxStatusItem::setImage(const QIcon& image, const QString& accessibilityDescription)
{
    m_image = image;
    m_item->setImage(image, accessibilityDescription);
    if (m_tray) {
        m_tray->setIcon(image);
        m_tray->setVisible(!image.isNull());
    }
}

void LinuxStatusItem::setTitle(const QString& title)
{
    m_title = title;
    m_item->setTitle(title);
    if (m_tray)
        m_tray->setToolTip(trayToolTip());
}

void LinuxStatusItem::setImagePosition(ImagePosition position)
{
    m_item->setImagePosition(position);  // a tray icon shows no title beside its image
}

void LinuxStatusItem::setMenu(QMenu* menu)
{
    // The tray icon's menu is shown by the application on a right click, as a panel's is.
    m_item->setMenu(menu);
}

void LinuxStatusItem::setToolTipOffered(bool offered)
{
    m_toolTipOffered = offered;
    m_item->setToolTipOffered(offered);
    if (m_tray)
        m_tray->setToolTip(trayToolTip());
}

std::optional<QRect> LinuxStatusItem::buttonRect() const
{
    if (!m_tray)
        return m_item->buttonRect();
    const QRect geometry = m_tray->geometry();
    return geometry.isValid() ? std::optional(geometry) : m_lastTrayAnchor;
}

bool LinuxStatusItem::contains(const QPoint& point) const
{
    return m_tray ? m_tray->geometry().contains(point) : m_item->contains(point);
}

void LinuxStatusItem::followWatcher()
{
    switch (m_item->watcherPresence()) {
    case StatusNotifierItem::WatcherPresence::unknown: return;  // the bus has not answered yet
    case StatusNotifierItem::WatcherPresence::present:
        m_trayFallback.stop();
        m_tray.reset();
        m_lastTrayAnchor.reset();
        m_hadWatcher = true;
        break;
    case StatusNotifierItem::WatcherPresence::absent:
        // None at start: the tray icon at once. One that went: it may be restarting.
        if (m_hadWatcher)
            m_trayFallback.start();
        else
            showTrayIcon();
        break;
    }
    announceButton();
    tellIfNowhereToShow();
}

void LinuxStatusItem::followTray()
{
    // While a watcher that went may come back, the fallback delay decides.
    if (!m_trayFallback.isActive())
        showTrayIcon();
    announceButton();
    tellIfNowhereToShow();
}

void LinuxStatusItem::showTrayIcon()
{
    if (m_tray || m_item->watcherPresence() != StatusNotifierItem::WatcherPresence::absent || !m_xembedTray.hasTray())
        return;
    qCDebug(vellumStatusItem, "no StatusNotifierItem watcher; showing an icon in the system tray");
    m_tray = std::make_unique<QSystemTrayIcon>(m_image);
    m_tray->setToolTip(trayToolTip());
    connect(m_tray.get(), &QSystemTrayIcon::activated, this, &LinuxStatusItem::onTrayActivated);
    m_tray->installEventFilter(this);  // Qt sends the icon's wheel events to it
    // A tray shows nothing for an icon without an image; it appears with the first image.
    m_tray->setVisible(!m_image.isNull());
}

void LinuxStatusItem::onTrayActivated(QSystemTrayIcon::ActivationReason reason)
{
    switch (reason) {
    // A second click soon after the first comes as a double click; each click toggles.
    case QSystemTrayIcon::Trigger:
    case QSystemTrayIcon::DoubleClick: {
        const QRect geometry = m_tray->geometry();
        m_lastTrayAnchor = geometry.isValid() ? geometry : QRect(QCursor::pos(), QSize(1, 1));
        emit activated(*m_lastTrayAnchor);
        break;
    }
    case QSystemTrayIcon::Context: emit contextMenuRequested(QCursor::pos()); break;
    case QSystemTrayIcon::MiddleClick: emit secondaryActivated(); break;
    default: break;
    }
}

bool LinuxStatusItem::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_tray.get() && event->type() == QEvent::Wheel) {
        if (const int notches = m_trayWheel.add(static_cast<QWheelEvent*>(event)->angleDelta().y()); notches != 0)
            emit wheelTurned(notches);
        return true;
    }
    return StatusItem::eventFilter(watched, event);
}

QString LinuxStatusItem::trayToolTip() const
{
    return m_toolTipOffered ? ToolTipText::trayToolTip(m_title) : QString();
}

void LinuxStatusItem::announceButton()
{
    const bool hasButtonNow = hasButton();
    if (hasButtonNow == m_hadButton)
        return;
    m_hadButton = hasButtonNow;
    emit buttonChanged();
}

void LinuxStatusItem::tellIfNowhereToShow()
{
    // Once as the desktop turns out to have no status area at all, not again until one came
    // and went: someone who started vellum from a terminal learns why nothing shows.
    const bool nowhere = m_item->watcherPresence() == StatusNotifierItem::WatcherPresence::absent
        && !m_trayFallback.isActive() && !m_xembedTray.hasTray();
    if (nowhere && !m_toldNowhereToShow)
        qCWarning(vellumStatusItem,
            "no status area on this desktop (no StatusNotifierItem host, no system tray); "
            "run vellum again to open its panel");
    m_toldNowhereToShow = nowhere;
}
