#include "StatusNotifierItem.h"

#include "DBusMenuExporter.h"
#include "MprisNames.h"
#include "StatusAnchor.h"
#include "StatusNotifierItemAdaptor.h"
#include "WaylandDesktop.h"

#include <QCoreApplication>
#include <QCursor>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>

#include <cstdlib>

namespace {

const QString watcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString watcherPath = QStringLiteral("/StatusNotifierWatcher");
const QString itemPath = QStringLiteral("/StatusNotifierItem");
using MprisNames::busPath;
using MprisNames::busService;
constexpr int callTimeoutMs = 5000;
// The Ayatana indicator service (and the Ubuntu one it came from) calls Scroll with +1 for
// a notch towards the user, where every other host sends that as negative; so does sway's
// bar, which owns no name of its own to know it by, only its program's.
const QStringList reversedWheelHosts{
    QStringLiteral("org.ayatana.indicator.application"), QStringLiteral("com.canonical.indicator.application")};
const QStringList reversedWheelPrograms{QStringLiteral("swaybar")};

// The name of the program behind a process id, as the kernel keeps it.
QString programName(uint processId)
{
    QFile comm(QStringLiteral("/proc/%1/comm").arg(processId));
    return comm.open(QIODevice::ReadOnly) ? QString::fromUtf8(comm.readLine()).trimmed() : QString();
}
constexpr uint doNotQueue = 0x4;  // RequestName: fail rather than wait for the name
constexpr uint primaryOwner = 1;
constexpr uint alreadyOwner = 4;

QDBusMessage busCall(const QString& method, const QVariantList& arguments)
{
    QDBusMessage message = QDBusMessage::createMethodCall(busService, busPath, busService, method);
    message.setArguments(arguments);
    return message;
}

// Unique per item, so several items in one process never ask for the same name.
QString nextServiceName()
{
    static int count = 0;
    return QStringLiteral("org.kde.StatusNotifierItem-%1-%2").arg(QCoreApplication::applicationPid()).arg(++count);
}

// What the tooltip says of the title: the title bar's leading space only spaces it from
// the icon.
QString toolTipText(const QString& title)
{
    qsizetype start = 0;
    while (start < title.size() && title.at(start).isSpace())
        ++start;
    return title.mid(start);
}

// A host that gives no position sends (0, 0); the click was then where the pointer is.
QPoint logicalClickPoint(QPoint devicePoint)
{
    if (devicePoint.isNull())
        return QCursor::pos();
    QList<ScreenScale> screens;
    for (const QScreen* screen : QGuiApplication::screens())
        screens.push_back({screen->geometry(), screen->devicePixelRatio()});
    return logicalFromDevice(devicePoint, screens);
}

QRect anchorAt(QPoint point)
{
    const QScreen* screen = QGuiApplication::screenAt(point);
    if (screen == nullptr)
        return anchorAround(point, QRect(), QRect());  // the click's own pixel
    return anchorAround(point, screen->geometry(), WaylandDesktop::workArea(*screen));
}

QRect anchorInBarNear(QPoint point)
{
    const QScreen* screen = QGuiApplication::screenAt(point);
    if (screen == nullptr)
        return QRect(point, point);
    return anchorInNearestBar(point, screen->geometry(), WaylandDesktop::workArea(*screen));
}

// Hosts send a wheel's turn as Qt's angle (120 a notch) or as single steps.
int wheelNotches(int delta)
{
    constexpr int notchAngle = 120;
    if (delta >= notchAngle || delta <= -notchAngle)
        return delta / notchAngle;
    return (delta > 0) - (delta < 0);
}

}  // namespace

StatusNotifierItem::StatusNotifierItem(QDBusConnection bus, QObject* parent)
    : StatusItem(parent)
    , m_bus(std::move(bus))
    , m_adaptor(new StatusNotifierItemAdaptor(this, menuPath,
          {.activate = [this](QPoint point) { onActivate(point); },
              .contextMenu = [this](QPoint point) { onContextMenu(point); },
              .secondaryActivate = [this] { emit secondaryActivated(); },
              .verticalScroll = [this](int delta) { onVerticalScroll(delta); }}))
    , m_menu(new DBusMenuExporter(m_bus, menuPath, this))
{
    registerStatusNotifierTypes();
    connect(m_menu, &DBusMenuExporter::menuOpened, this, [this] { m_pointerAtMenuOpening = QCursor::pos(); });
    connect(m_menu, &DBusMenuExporter::itemAboutToTrigger, this, &StatusNotifierItem::onMenuItemAboutToTrigger);
    m_registrationRetry.setSingleShot(true);
    connect(&m_registrationRetry, &QTimer::timeout, this, &StatusNotifierItem::registerWithWatcher);
    if (!m_bus.isConnected()) {
        // No bus, so no watcher can come: the item never shows.
        m_watcherPresence = WatcherPresence::absent;
        return;
    }
    if (!m_bus.registerObject(itemPath, this, QDBusConnection::ExportAdaptors))
        qWarning("Status item: %s is taken on this connection", qUtf8Printable(itemPath));
    m_watcherWatch = new QDBusServiceWatcher(watcherService, m_bus, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(m_watcherWatch, &QDBusServiceWatcher::serviceOwnerChanged, this,
        [this](const QString&, const QString&, const QString& newOwner) { onWatcherOwnerChanged(newOwner); });
    requestServiceName();
    lookForWatcher();
    followReversedWheelHosts();
}

StatusNotifierItem::~StatusNotifierItem()
{
    if (!m_bus.isConnected())
        return;
    m_bus.unregisterObject(itemPath);
    if (!m_serviceName.isEmpty() && m_serviceName != m_bus.baseService())
        m_bus.send(busCall(QStringLiteral("ReleaseName"), {m_serviceName}));  // no answer awaited
}

void StatusNotifierItem::requestServiceName()
{
    const QString name = nextServiceName();
    auto* pending = new QDBusPendingCallWatcher(
        m_bus.asyncCall(busCall(QStringLiteral("RequestName"), {name, doNotQueue}), callTimeoutMs), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this, [this, pending, name] {
        pending->deleteLater();
        const QDBusPendingReply<uint> reply = *pending;
        const bool owned = reply.isValid() && (reply.value() == primaryOwner || reply.value() == alreadyOwner);
        if (!owned)
            qWarning("Status item: the bus refused the name %s; registering by connection name", qUtf8Printable(name));
        // Watchers also accept the connection's own name for an item at /StatusNotifierItem.
        m_serviceName = owned ? name : m_bus.baseService();
        registerWithWatcher();
    });
}

void StatusNotifierItem::lookForWatcher()
{
    auto* pending = new QDBusPendingCallWatcher(
        m_bus.asyncCall(busCall(QStringLiteral("NameHasOwner"), {watcherService}), callTimeoutMs), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this, [this, pending] {
        pending->deleteLater();
        // Once the owner changed, the service watcher knows better than this older answer.
        if (m_watcherPresence != WatcherPresence::unknown)
            return;
        const QDBusPendingReply<bool> reply = *pending;
        setWatcherPresence(reply.isValid() && reply.value() ? WatcherPresence::present : WatcherPresence::absent);
        registerWithWatcher();
    });
}

void StatusNotifierItem::onWatcherOwnerChanged(const QString& newOwner)
{
    // A watcher that went, or came in another's place, knows nothing of the item.
    ++m_watcherGeneration;
    m_registrationRetry.stop();
    m_retryDelay = firstRetryDelay;
    setRegistered(false);
    setWatcherPresence(newOwner.isEmpty() ? WatcherPresence::absent : WatcherPresence::present);
    registerWithWatcher();
}

void StatusNotifierItem::setWatcherPresence(WatcherPresence presence)
{
    if (presence == m_watcherPresence)
        return;
    m_watcherPresence = presence;
    emit watcherPresenceChanged();
}

void StatusNotifierItem::registerWithWatcher()
{
    if (m_serviceName.isEmpty() || m_watcherPresence != WatcherPresence::present || m_registered)
        return;
    QDBusMessage request = QDBusMessage::createMethodCall(watcherService, watcherPath, watcherService,
        QStringLiteral("RegisterStatusNotifierItem"));
    request.setArguments({m_serviceName});
    auto* pending = new QDBusPendingCallWatcher(m_bus.asyncCall(request, callTimeoutMs), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this, [this, pending, generation = m_watcherGeneration] {
        pending->deleteLater();
        if (generation != m_watcherGeneration)
            return;
        if (pending->isError()) {
            const QDBusError error = pending->error();
            qWarning("Status item: the watcher refused it (%s: %s); trying again in %lld ms",
                qUtf8Printable(error.name()), qUtf8Printable(error.message()),
                static_cast<long long>(m_retryDelay.count()));
            retryRegistrationLater();
            return;
        }
        m_retryDelay = firstRetryDelay;
        setRegistered(true);
    });
}

void StatusNotifierItem::retryRegistrationLater()
{
    m_registrationRetry.start(m_retryDelay);
    m_retryDelay = std::min(m_retryDelay * 2, longestRetryDelay);
}

void StatusNotifierItem::setRegistered(bool registered)
{
    if (registered == m_registered)
        return;
    m_registered = registered;
    emit buttonChanged();
}

void StatusNotifierItem::setIconThemePath(const QString& path)
{
    m_adaptor->setIconThemePath(path);
}

void StatusNotifierItem::setMenu(QMenu* menu)
{
    m_menu->setMenu(menu);
}

void StatusNotifierItem::setToolTipOffered(bool offered)
{
    m_adaptor->setToolTipOffered(offered);
}

void StatusNotifierItem::setImage(const QIcon& image, const QString&)
{
    // Neither the item nor its tooltip has a place for a description; hosts name the item
    // by its title.
    m_adaptor->setIcon(image.name(), statusIconPixmaps(image));
}

void StatusNotifierItem::setTitle(const QString& title)
{
    m_title = title;
    publishTitle();
}

void StatusNotifierItem::setImagePosition(ImagePosition position)
{
    m_imagePosition = position;
    publishTitle();
}

void StatusNotifierItem::publishTitle()
{
    m_adaptor->setLabel(m_imagePosition == ImagePosition::imageLeading ? m_title : QString());
    m_adaptor->setToolTipDescription(toolTipText(m_title));
}

bool StatusNotifierItem::contains(const QPoint& point) const
{
    if (!m_lastActivation)
        return false;
    // In 64 bits: a host may send any coordinates, whose distance to the point overflows an int.
    const auto near = [](int coordinate, int clicked) { return std::abs(qint64(coordinate) - clicked) <= activationSlop; };
    return near(point.x(), m_lastActivation->x()) && near(point.y(), m_lastActivation->y());
}

void StatusNotifierItem::onActivate(QPoint devicePoint)
{
    const QPoint point = logicalClickPoint(devicePoint);
    m_lastActivation = point;
    m_lastAnchor = anchorAt(point);
    emit activated(*m_lastAnchor);
}

void StatusNotifierItem::onContextMenu(QPoint devicePoint)
{
    emit contextMenuRequested(logicalClickPoint(devicePoint));
}

void StatusNotifierItem::onVerticalScroll(int delta)
{
    const int notches = wheelNotches(delta);
    if (notches == 0)
        return;
    const QString caller = calledFromDBus() ? message().service() : QString();
    if (m_reversedWheelCallers.contains(caller)) {
        emit wheelTurned(-notches);
        return;
    }
    if (caller.isEmpty() || m_forwardWheelCallers.contains(caller)) {
        emit wheelTurned(notches);
        return;
    }
    // A caller met for the first time: its program tells which way its wheel turns.
    auto* pending = new QDBusPendingCallWatcher(
        m_bus.asyncCall(busCall(QStringLiteral("GetConnectionUnixProcessID"), {caller}), callTimeoutMs), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this, [this, pending, caller, notches] {
        pending->deleteLater();
        const QDBusPendingReply<uint> reply = *pending;
        // The hosts known by name may have been found meanwhile.
        if (m_reversedWheelCallers.contains(caller)
            || (reply.isValid() && reversedWheelPrograms.contains(programName(reply.value())))) {
            m_reversedWheelCallers.insert(caller);
            emit wheelTurned(-notches);
        } else {
            m_forwardWheelCallers.insert(caller);
            emit wheelTurned(notches);
        }
    });
}

void StatusNotifierItem::followReversedWheelHosts()
{
    m_reversedWheelWatch = new QDBusServiceWatcher(this);
    m_reversedWheelWatch->setConnection(m_bus);
    m_reversedWheelWatch->setWatchMode(QDBusServiceWatcher::WatchForOwnerChange);
    m_reversedWheelWatch->setWatchedServices(reversedWheelHosts);
    connect(m_reversedWheelWatch, &QDBusServiceWatcher::serviceOwnerChanged, this,
        [this](const QString&, const QString& oldOwner, const QString& newOwner) {
            m_reversedWheelCallers.remove(oldOwner);
            if (!newOwner.isEmpty())
                m_reversedWheelCallers.insert(newOwner);
        });
    for (const QString& name : reversedWheelHosts) {
        auto* pending = new QDBusPendingCallWatcher(
            m_bus.asyncCall(busCall(QStringLiteral("GetNameOwner"), {name}), callTimeoutMs), this);
        connect(pending, &QDBusPendingCallWatcher::finished, this, [this, pending] {
            pending->deleteLater();
            const QDBusPendingReply<QString> reply = *pending;
            if (reply.isValid())  // an error: nobody owns the name
                m_reversedWheelCallers.insert(reply.value());
        });
    }
}

void StatusNotifierItem::onMenuItemAboutToTrigger()
{
    // A host that draws the menu itself may never have told where a click was: the item is
    // then in the bar nearest to where the pointer was when the menu opened.
    if (!m_lastActivation)
        m_lastAnchor = anchorInBarNear(m_pointerAtMenuOpening.value_or(QCursor::pos()));
}
