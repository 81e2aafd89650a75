#include "FakeStatusNotifierWatcher.h"

#include "DBusMenuTypes.h"
#include "HandPace.h"
#include "MprisNames.h"
#include "Wait.h"

#include <QDBusArgument>
#include <QDBusContext>
#include <QDBusObjectPath>
#include <QDBusPendingReply>
#include <QDBusVariant>

#include <algorithm>

namespace {

const QString watcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString watcherPath = QStringLiteral("/StatusNotifierWatcher");
const QString itemInterface = QStringLiteral("org.kde.StatusNotifierItem");
const QString itemPath = QStringLiteral("/StatusNotifierItem");
const QString menuInterface = QStringLiteral("com.canonical.dbusmenu");
const QStringList itemSignalNames{QStringLiteral("NewIcon"), QStringLiteral("NewToolTip"), QStringLiteral("NewTitle"),
    QStringLiteral("NewStatus"), QStringLiteral("XAyatanaNewLabel")};
constexpr int callTimeoutMs = 5000;

QString nextConnectionName(const char* role)
{
    static int count = 0;
    return QStringLiteral("fake-status-notifier-%1-%2").arg(QLatin1String(role)).arg(++count);
}

QList<FakeStatusNotifierWatcher::IconPixmap> readPixmaps(const QDBusArgument& argument)
{
    QList<FakeStatusNotifierWatcher::IconPixmap> pixmaps;
    argument.beginArray();
    while (!argument.atEnd()) {
        FakeStatusNotifierWatcher::IconPixmap pixmap;
        argument.beginStructure();
        argument >> pixmap.width >> pixmap.height >> pixmap.argb;
        argument.endStructure();
        pixmaps.push_back(pixmap);
    }
    argument.endArray();
    return pixmaps;
}

}  // namespace

// The object on the bus: the watcher's methods, signals and properties.
class WatcherObject : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ registeredItems)
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ isHostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)

public:
    explicit WatcherObject(FakeStatusNotifierWatcher* owner)
        : QObject(owner)
        , m_owner(owner)
    {
    }

    QStringList registeredItems() const
    {
        QStringList items;
        for (const FakeStatusNotifierWatcher::Registration& registration : m_owner->registrations())
            items.push_back(registration.service() + registration.path());
        return items;
    }
    bool isHostRegistered() const { return true; }
    int protocolVersion() const { return 0; }

public slots:
    void RegisterStatusNotifierItem(const QString& service)
    {
        if (m_owner->m_refusalsLeft > 0) {
            // As a watcher whose name is taken before its object exists answers.
            --m_owner->m_refusalsLeft;
            ++m_owner->m_refused;
            sendErrorReply(QStringLiteral("org.freedesktop.DBus.Error.UnknownObject"),
                QStringLiteral("No such object path '/StatusNotifierWatcher'"));
            return;
        }
        const FakeStatusNotifierWatcher::Registration registration{message().service(), service};
        m_owner->record(registration);
        emit StatusNotifierItemRegistered(registration.service() + registration.path());
    }

    void RegisterStatusNotifierHost(const QString&) { emit StatusNotifierHostRegistered(); }

signals:
    void StatusNotifierItemRegistered(const QString& item);
    void StatusNotifierItemUnregistered(const QString& item);
    void StatusNotifierHostRegistered();

private:
    FakeStatusNotifierWatcher* m_owner;
};

QString FakeStatusNotifierWatcher::Registration::service() const
{
    return argument.startsWith(QLatin1Char('/')) ? sender : argument;
}

QString FakeStatusNotifierWatcher::Registration::path() const
{
    return argument.startsWith(QLatin1Char('/')) ? argument : itemPath;
}

FakeStatusNotifierWatcher::FakeStatusNotifierWatcher(const PrivateBus& bus, QObject* parent)
    : QObject(parent)
    , m_watcherConnectionName(nextConnectionName("watcher"))
    , m_hostConnectionName(nextConnectionName("host"))
    , m_watcherConnection(bus.connect(m_watcherConnectionName))
    , m_host(bus.connect(m_hostConnectionName))
    , m_object(new WatcherObject(this))
{
    // Subscribed before any item exists, so no signal is missed.
    for (const QString& name : itemSignalNames)
        m_host.connect(QString(), itemPath, itemInterface, name, this, SLOT(onItemSignal(QDBusMessage)));
}

FakeStatusNotifierWatcher::~FakeStatusNotifierWatcher()
{
    stop();
    QDBusConnection::disconnectFromBus(m_hostConnectionName);
    QDBusConnection::disconnectFromBus(m_watcherConnectionName);
}

bool FakeStatusNotifierWatcher::start()
{
    if (m_running)
        return true;
    if (!m_watcherConnection.registerObject(watcherPath, m_object,
            QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals | QDBusConnection::ExportAllProperties))
        return false;
    if (!m_watcherConnection.registerService(watcherService)) {
        m_watcherConnection.unregisterObject(watcherPath);
        return false;
    }
    m_running = true;
    return true;
}

void FakeStatusNotifierWatcher::stop()
{
    if (!m_running)
        return;
    m_watcherConnection.unregisterService(watcherService);
    m_watcherConnection.unregisterObject(watcherPath);
    m_running = false;
}

void FakeStatusNotifierWatcher::record(Registration registration)
{
    m_registrations.push_back(std::move(registration));
}

std::optional<FakeStatusNotifierWatcher::Registration> FakeStatusNotifierWatcher::waitForRegistration(qsizetype count,
    std::chrono::milliseconds timeout)
{
    count = std::max<qsizetype>(count, 1);
    if (!waitUntil([&] { return m_registrations.size() >= count; }, timeout))
        return std::nullopt;
    return m_registrations.at(count - 1);
}

std::optional<QVariant> FakeStatusNotifierWatcher::itemProperty(const QString& name)
{
    QDBusPendingCall call =
        callLatestItem(MprisNames::propertiesInterface, QStringLiteral("Get"), {itemInterface, name});
    // Not a blocking call: the item may live in this process and answer from its event loop.
    if (!waitUntil([&] { return call.isFinished(); }, std::chrono::milliseconds(callTimeoutMs)))
        return std::nullopt;
    const QDBusPendingReply<QDBusVariant> reply = call;
    if (!reply.isValid())
        return std::nullopt;
    return reply.value().variant();
}

std::optional<QString> FakeStatusNotifierWatcher::itemString(const QString& name)
{
    const std::optional<QVariant> value = itemProperty(name);
    if (!value)
        return std::nullopt;
    // An object path (Menu) reads as its text too.
    if (value->metaType() == QMetaType::fromType<QDBusObjectPath>())
        return value->value<QDBusObjectPath>().path();
    return value->toString();
}

std::optional<QList<FakeStatusNotifierWatcher::IconPixmap>> FakeStatusNotifierWatcher::itemPixmaps(const QString& name)
{
    const std::optional<QVariant> value = itemProperty(name);
    if (!value || !value->canConvert<QDBusArgument>())
        return std::nullopt;
    return readPixmaps(value->value<QDBusArgument>());
}

std::optional<FakeStatusNotifierWatcher::ToolTip> FakeStatusNotifierWatcher::itemToolTip()
{
    const std::optional<QVariant> value = itemProperty(QStringLiteral("ToolTip"));
    if (!value || !value->canConvert<QDBusArgument>())
        return std::nullopt;
    const QDBusArgument argument = value->value<QDBusArgument>();
    ToolTip toolTip;
    argument.beginStructure();
    argument >> toolTip.iconName;
    toolTip.pixmaps = readPixmaps(argument);
    argument >> toolTip.title >> toolTip.description;
    argument.endStructure();
    return toolTip;
}

QDBusPendingCall FakeStatusNotifierWatcher::activate(QPoint point)
{
    // Once the item has taken the click before (its answer comes after it did), a hand's pause.
    if (m_lastActivate) {
        waitUntil([&] { return m_lastActivate->isFinished(); });
        waitAsAHandWouldBeforePressingAgain();
    }
    m_lastActivate = callItem(QStringLiteral("Activate"), {point.x(), point.y()});
    return *m_lastActivate;
}

QDBusPendingCall FakeStatusNotifierWatcher::callItem(const QString& method, const QVariantList& arguments)
{
    return callLatestItem(itemInterface, method, arguments);
}

QDBusPendingCall FakeStatusNotifierWatcher::callLatestItem(const QString& interface, const QString& method,
    const QVariantList& arguments)
{
    if (m_registrations.isEmpty())
        return QDBusPendingCall::fromError(QDBusError(QDBusError::Failed, QStringLiteral("no item registered")));
    const Registration& item = m_registrations.constLast();
    QDBusMessage message = QDBusMessage::createMethodCall(item.service(), item.path(), interface, method);
    message.setArguments(arguments);
    return m_host.asyncCall(message, callTimeoutMs);
}

std::optional<QDBusMessage> FakeStatusNotifierWatcher::callItemMenu(const QString& method,
    const QVariantList& arguments)
{
    const std::optional<QVariant> menuPath = itemProperty(QStringLiteral("Menu"));
    if (m_registrations.isEmpty() || !menuPath || !menuPath->canConvert<QDBusObjectPath>())
        return std::nullopt;
    QDBusMessage message = QDBusMessage::createMethodCall(m_registrations.constLast().service(),
        menuPath->value<QDBusObjectPath>().path(), menuInterface, method);
    message.setArguments(arguments);
    QDBusPendingCall call = m_host.asyncCall(message, callTimeoutMs);
    // Not a blocking call: the item may live in this process and answer from its event loop.
    if (!waitUntil([&] { return call.isFinished(); }, std::chrono::milliseconds(callTimeoutMs)))
        return std::nullopt;
    const QDBusMessage reply = call.reply();
    if (reply.type() != QDBusMessage::ReplyMessage)
        return std::nullopt;
    return reply;
}

std::optional<QList<FakeStatusNotifierWatcher::MenuEntry>> FakeStatusNotifierWatcher::itemMenu()
{
    registerDBusMenuTypes();
    if (!callItemMenu(QStringLiteral("AboutToShow"), {0}))
        return std::nullopt;
    const auto reply = callItemMenu(QStringLiteral("GetLayout"), {0, 1, QStringList()});
    if (!reply || reply->arguments().size() != 2)
        return std::nullopt;
    DBusMenuLayoutItem root;
    reply->arguments().at(1).value<QDBusArgument>() >> root;
    QList<MenuEntry> entries;
    for (const DBusMenuLayoutItem& child : root.children) {
        MenuEntry entry{.id = child.id,
            .label = child.properties.value(QStringLiteral("label")).toString(),
            .visible = child.properties.value(QStringLiteral("visible"), true).toBool()};
        if (child.properties.contains(QStringLiteral("toggle-type")))
            entry.checked = child.properties.value(QStringLiteral("toggle-state")).toInt() == 1;
        entries.push_back(entry);
    }
    return entries;
}

std::optional<FakeStatusNotifierWatcher::MenuEntry> FakeStatusNotifierWatcher::itemMenuEntry(const QString& label)
{
    const auto entries = itemMenu();
    if (!entries)
        return std::nullopt;
    const auto found =
        std::find_if(entries->cbegin(), entries->cend(), [&](const MenuEntry& entry) { return entry.label == label; });
    return found == entries->cend() ? std::nullopt : std::optional(*found);
}

bool FakeStatusNotifierWatcher::clickItemMenuEntry(int id)
{
    return callItemMenu(QStringLiteral("Event"),
        {id, QStringLiteral("clicked"), QVariant::fromValue(QDBusVariant(0)), uint(0)})
        .has_value();
}

void FakeStatusNotifierWatcher::onItemSignal(const QDBusMessage& message)
{
    m_itemSignals.push_back(message);
}

QList<QDBusMessage> FakeStatusNotifierWatcher::itemSignals(const QString& member) const
{
    QList<QDBusMessage> matching;
    for (const QDBusMessage& message : m_itemSignals) {
        if (message.member() == member)
            matching.push_back(message);
    }
    return matching;
}

QStringList FakeStatusNotifierWatcher::newLabels() const
{
    QStringList labels;
    for (const QDBusMessage& message : itemSignals(QStringLiteral("XAyatanaNewLabel")))
        labels.push_back(message.arguments().value(0).toString());
    return labels;
}

#include "FakeStatusNotifierWatcher.moc"
