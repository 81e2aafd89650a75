#include "StatusNotifierItem.h"

#include "DBusMenuExporter.h"
#include "MprisNames.h"
#include "StatusAnchor.h"
#include "StatusItemLogging.h"
#include "StatusNotifierItemAdaptor.h"
#include "ToolTipText.h"
#include "WaylandDesktop.h"
#include "WaylandSession.h"
#include "X11Bars.h"

#include <QCoreApplication>
#include <QCursor>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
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

QList<ScreenScale> screenScales()
{
    QList<ScreenScale> screens;
    for (const QScreen* screen : QGuiApplication::screens())
        screens.push_back({screen->geometry(), screen->devicePixelRatio()});
    return screens;
}

// X11 knows where the pointer is; under XWayland it is known only over X11 windows, never
// over the compositor's own bars.
bool pointerIsKnown()
{
    static const bool known = !WaylandSession::isWaylandSession(WaylandSession::Environment::ofProcess());
    return known;
}

// A host that gives no position sends (0, 0); the click was then where the pointer is.
QPoint logicalClickPoint(QPoint hostPoint)
{
    if (hostPoint.isNull())
        return QCursor::pos();
    const QList<ScreenScale> screens = screenScales();
    const std::optional<QPoint> pointer = pointerIsKnown() ? std::optional(deviceFromLogical(QCursor::pos(), screens))
                                                           : std::nullopt;
    return logicalFromDevice(rootPointFromHost(hostPoint, pointer), screens);
}

// The part of the screen that its bars leave to windows: what the desktop says, less the
// bars' own windows on X11.
QRect workAreaOf(const QScreen& screen)
{
    const QList<ScreenScale> screens = screenScales();
    QList<QRect> bars;
    for (const QRect& bar : X11Bars::dockWindows())
        bars.push_back(QRect(logicalFromDevice(bar.topLeft(), screens), logicalFromDevice(bar.bottomRight(), screens)));
    return areaLeftByBars(screen.geometry(), WaylandDesktop::workArea(screen), bars);
}

// The screen Qt has at `point`, or the primary one for a point on none.
const QScreen* screenAtOrPrimary(QPoint point)
{
    const QScreen* screen = QGuiApplication::screenAt(point);
    return screen ? screen : QGuiApplication::primaryScreen();
}

QRect anchorFor(ClickEvidence evidence, QPoint point)
{
    const QScreen* screen = screenAtOrPrimary(point);
    if (screen == nullptr)
        return QRect(point, point);
    const QRect workArea = workAreaOf(*screen);
    switch (evidence) {
    case ClickEvidence::hostPoint:
    case ClickEvidence::pointer: return anchorAround(point, screen->geometry(), workArea);
    case ClickEvidence::barEnd: break;
    }
    return anchorAtBarEnd(screen->geometry(), workArea);
}

}  // namespace

StatusNotifierItem::StatusNotifierItem(QDBusConnection bus, QObject* parent)
    : StatusItem(parent)
    , m_bus(std::move(bus))
    , m_adaptor(new StatusNotifierItemAdaptor(this, menuPath,
          {.activate = [this](QPoint point) { onActivate(point); },
              .contextMenu = [this](QPoint point) { onContextMenu(point); },
              .secondaryActivate = [this](QPoint point) { onSecondaryActivate(point); },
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
        qCWarning(vellumStatusItem, "status item: %s is taken on this connection", qUtf8Printable(itemPath));
    m_watcherWatch = new QDBusServiceWatcher(watcherService, m_bus, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(m_watcherWatch, &QDBusServiceWatcher::serviceOwnerChanged, this,
        [this](const QString&, const QString&, const QString& newOwner) { onWatcherOwnerChanged(newOwner); });
    requestServiceName();
    lookForWatcher();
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
            qCWarning(vellumStatusItem, "status item: the bus refused the name %s; registering by connection name",
                qUtf8Printable(name));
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
    qCDebug(vellumStatusItem, "the watcher %s", newOwner.isEmpty() ? "went away" : "came");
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
    // The watcher is the host that reads the icon: its program says how to offer it.
    auto* pending = new QDBusPendingCallWatcher(
        m_bus.asyncCall(busCall(QStringLiteral("GetConnectionUnixProcessID"), {watcherService}), callTimeoutMs), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this, [this, pending, generation = m_watcherGeneration] {
        pending->deleteLater();
        if (generation != m_watcherGeneration || m_registered)
            return;
        const QDBusPendingReply<uint> reply = *pending;
        const QString program = reply.isValid() ? TrayHosts::programOfProcess(reply.value()) : QString();
        const TrayHosts::Traits host = reply.isValid() ? TrayHosts::traitsOf(program) : TrayHosts::Traits{};
        qCDebug(vellumStatusItem, "the watcher is %s; offering the icon %s",
            program.isEmpty() ? "a program not known" : qUtf8Printable(program),
            host.drawsIconByName ? "by name and in pixels" : "in pixels only");
        m_adaptor->setIconNameOffered(host.drawsIconByName);
        sendRegistration();
    });
}

void StatusNotifierItem::sendRegistration()
{
    QDBusMessage request = QDBusMessage::createMethodCall(watcherService, watcherPath, watcherService,
        QStringLiteral("RegisterStatusNotifierItem"));
    // Registered by the connection's own name, which every watcher accepts for an item at
    // /StatusNotifierItem. GNOME's AppIndicator extension watches a well-known name it is
    // given, and the first news of that name's owner, racing its first read of the item's
    // properties, makes it drop the item at start in most sessions.
    request.setArguments({m_bus.baseService()});
    auto* pending = new QDBusPendingCallWatcher(m_bus.asyncCall(request, callTimeoutMs), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this, [this, pending, generation = m_watcherGeneration] {
        pending->deleteLater();
        if (generation != m_watcherGeneration)
            return;
        if (pending->isError()) {
            const QDBusError error = pending->error();
            qCWarning(vellumStatusItem, "status item: the watcher refused it (%s: %s); trying again in %lld ms",
                qUtf8Printable(error.name()), qUtf8Printable(error.message()),
                static_cast<long long>(m_retryDelay.count()));
            retryRegistrationLater();
            return;
        }
        qCDebug(vellumStatusItem, "registered with the watcher as %s", qUtf8Printable(m_bus.baseService()));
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

void StatusNotifierItem::setImage(const QIcon& image, const QString& accessibilityDescription)
{
    m_adaptor->setIcon(image.name(), statusIconPixmaps(image), accessibilityDescription);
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
    m_adaptor->setToolTipDescription(ToolTipText::notifierDescription(m_title));
}

bool StatusNotifierItem::contains(const QPoint& point) const
{
    if (!m_lastActivation)
        return false;
    // In 64 bits: a host may send any coordinates, whose distance to the point overflows an int.
    const auto near = [](int coordinate, int clicked) {
        return std::abs(qint64(coordinate) - clicked) <= activationSlop;
    };
    return near(point.x(), m_lastActivation->x()) && near(point.y(), m_lastActivation->y());
}

QString StatusNotifierItem::caller() const
{
    return calledFromDBus() ? message().service() : QString();
}

void StatusNotifierItem::onActivate(QPoint hostPoint)
{
    if (m_activateCalls.repeats(caller(), hostPoint, RepeatedCall::Clock::now()))
        return;
    withCallerTraits([this, hostPoint](const TrayHosts::Traits& traits) {
        const ClickEvidence evidence = bestClickEvidence(traits.activationPoint, pointerIsKnown());
        const QPoint point = evidence == ClickEvidence::pointer ? QCursor::pos() : logicalClickPoint(hostPoint);
        // A host's own point is where later presses on the item land near; the others
        // say nothing of that.
        m_lastActivation = evidence == ClickEvidence::barEnd ? std::nullopt : std::optional(point);
        m_lastAnchor = anchorFor(evidence, point);
        emit activated(*m_lastAnchor);
    });
}

void StatusNotifierItem::onSecondaryActivate(QPoint devicePoint)
{
    if (!m_secondaryActivateCalls.repeats(caller(), devicePoint, RepeatedCall::Clock::now()))
        emit secondaryActivated();
}

void StatusNotifierItem::onContextMenu(QPoint hostPoint)
{
    emit contextMenuRequested(logicalClickPoint(hostPoint));
}

void StatusNotifierItem::onVerticalScroll(int delta)
{
    withCallerTraits([this, delta, caller = caller()](const TrayHosts::Traits& traits) {
        if (caller != m_wheelCaller) {
            m_wheel = WheelNotches(traits.scrollNotch);
            m_wheelCaller = caller;
        }
        if (const int notches = TrayHosts::notchesAwayFromUser(m_wheel, delta, traits); notches != 0)
            emit wheelTurned(notches);
    });
}

void StatusNotifierItem::withCallerTraits(const std::function<void(const TrayHosts::Traits&)>& use)
{
    const QString caller = this->caller();
    if (caller.isEmpty()) {
        use({});
        return;
    }
    if (const std::optional<TrayHosts::Traits> known = m_callers.find(caller)) {
        use(*known);
        return;
    }
    // A caller met for the first time: its program says which host it is.
    auto* pending = new QDBusPendingCallWatcher(
        m_bus.asyncCall(busCall(QStringLiteral("GetConnectionUnixProcessID"), {caller}), callTimeoutMs), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this, [this, pending, caller, use] {
        pending->deleteLater();
        const QDBusPendingReply<uint> reply = *pending;
        const TrayHosts::Traits traits =
            reply.isValid() ? TrayHosts::traitsOf(TrayHosts::programOfProcess(reply.value())) : TrayHosts::Traits{};
        m_callers.remember(caller, traits);
        use(traits);
    });
}

void StatusNotifierItem::onMenuItemAboutToTrigger()
{
    // A host that draws the menu itself may never have told where a click was: the item is
    // then in the bar nearest to where the pointer was when the menu opened.
    if (m_lastActivation)
        return;
    if (pointerIsKnown()) {
        const QPoint pointer = m_pointerAtMenuOpening.value_or(QCursor::pos());
        const QScreen* screen = screenAtOrPrimary(pointer);
        if (screen != nullptr)
            m_lastAnchor = anchorInNearestBar(pointer, screen->geometry(), workAreaOf(*screen));
    } else {
        m_lastAnchor = anchorFor(ClickEvidence::barEnd, QPoint());
    }
}
