// An application on the accessibility bus whose tree a test chooses: a GTK-shaped menu
// bar (application → frame → box → menu bar → menu "Playback" → items), or, with
// --silent, the same registration but no answer to any question about its elements.
// With --crowd=before (or =after) the box lists a crowd of 150 000 unknown children before
// (or after) its menu bar. It prints "ready" once registered and "pressed <title>" for
// every item pressed.

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <map>

namespace {

struct ObjectReference {
    QString service;
    QDBusObjectPath path;
};

QDBusArgument& operator<<(QDBusArgument& argument, const ObjectReference& reference)
{
    argument.beginStructure();
    argument << reference.service << reference.path;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, ObjectReference& reference)
{
    argument.beginStructure();
    argument >> reference.service >> reference.path;
    argument.endStructure();
    return argument;
}

}  // namespace

Q_DECLARE_METATYPE(ObjectReference)

namespace {

const QString prefix = QStringLiteral("/org/a11y/atspi/accessible/");

struct Node {
    QString name;
    uint role;
    QStringList children;  // paths below the prefix
};

// Roles of the AT-SPI enumeration.
constexpr uint applicationRole = 75, frameRole = 23, fillerRole = 20, menuBarRole = 34, menuRole = 33,
               menuItemRole = 35, checkMenuItemRole = 8;

std::map<QString, Node> gtkShapedTree()
{
    return {
        {QStringLiteral("root"), {QStringLiteral("fake-gtk-app"), applicationRole, {QStringLiteral("frame")}}},
        {QStringLiteral("frame"), {QStringLiteral("Fake Player"), frameRole, {QStringLiteral("box")}}},
        {QStringLiteral("box"), {QString(), fillerRole, {QStringLiteral("menubar")}}},
        {QStringLiteral("menubar"), {QString(), menuBarRole, {QStringLiteral("file"), QStringLiteral("playback")}}},
        {QStringLiteral("file"), {QStringLiteral("File"), menuRole, {QStringLiteral("quit")}}},
        {QStringLiteral("quit"), {QStringLiteral("Quit"), menuItemRole, {}}},
        {QStringLiteral("playback"), {QStringLiteral("Playback"), menuRole,
            {QStringLiteral("pause"), QStringLiteral("next"), QStringLiteral("previous"), QStringLiteral("shuffle"),
                QStringLiteral("repeat")}}},
        {QStringLiteral("pause"), {QStringLiteral("Pause"), menuItemRole, {}}},
        {QStringLiteral("next"), {QStringLiteral("Next"), menuItemRole, {}}},
        {QStringLiteral("previous"), {QStringLiteral("Previous"), menuItemRole, {}}},
        {QStringLiteral("shuffle"), {QStringLiteral("Shuffle"), checkMenuItemRole, {}}},
        {QStringLiteral("repeat"), {QStringLiteral("Repeat"), checkMenuItemRole, {}}},
    };
}

// Lists `children` around a crowd of elements that do not exist, as a broken or hostile
// application might.
QStringList withCrowd(const QStringList& children, const QString& where)
{
    constexpr int crowdSize = 150'000;
    QStringList crowd;
    crowd.reserve(crowdSize);
    for (int i = 0; i < crowdSize; ++i)
        crowd.push_back(QStringLiteral("crowd/%1").arg(i));
    return where == u"before" ? crowd + children : children + crowd;
}

class FakeTree : public QDBusVirtualObject {
public:
    FakeTree(QDBusConnection bus, bool silent, const QString& crowd)
        : m_bus(std::move(bus))
        , m_silent(silent)
        , m_nodes(gtkShapedTree())
    {
        if (!crowd.isEmpty())
            m_nodes[QStringLiteral("box")].children = withCrowd(m_nodes[QStringLiteral("box")].children, crowd);
    }

    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        const QString interface = message.interface();
        if (interface == u"org.freedesktop.DBus.Properties" && message.member() == u"Set") {
            connection.send(message.createReply());  // the registry gives the application its id
            return true;
        }
        const bool aboutElements = interface == u"org.a11y.atspi.Accessible" || interface == u"org.a11y.atspi.Action" ||
                                   interface == u"org.freedesktop.DBus.Properties";
        if (m_silent && aboutElements)
            return true;  // taken, never answered
        const auto node = m_nodes.find(message.path().mid(prefix.size()));
        if (node == m_nodes.end()) {
            connection.send(message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.UnknownObject"), {}));
            return true;
        }
        connection.send(answer(message, node->second));
        return true;
    }

private:
    QDBusMessage answer(const QDBusMessage& message, const Node& node) const
    {
        const QString member = message.member();
        if (member == u"GetChildren") {
            QList<ObjectReference> children;
            for (const QString& child : node.children)
                children.push_back({m_bus.baseService(), QDBusObjectPath(prefix + child)});
            return message.createReply(QVariant::fromValue(children));
        }
        if (member == u"GetRole")
            return message.createReply(node.role);
        if (member == u"Get" && message.arguments().value(1).toString() == u"Name")
            return message.createReply(QVariant::fromValue(QDBusVariant(node.name)));
        if (member == u"DoAction") {
            std::printf("pressed %s\n", qPrintable(node.name));
            std::fflush(stdout);
            return message.createReply(true);
        }
        return message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"), {});
    }

    QDBusConnection m_bus;
    bool m_silent;
    std::map<QString, Node> m_nodes;
};

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    qDBusRegisterMetaType<ObjectReference>();
    qDBusRegisterMetaType<QList<ObjectReference>>();
    const bool silent = app.arguments().contains(QStringLiteral("--silent"));
    const QString crowdOption = QStringLiteral("--crowd=");
    const QStringList crowd = app.arguments().filter(crowdOption);
    const QString crowdPlace = crowd.isEmpty() ? QString() : crowd.constFirst().mid(crowdOption.size());

    const QDBusMessage address = QDBusConnection::sessionBus().call(QDBusMessage::createMethodCall(
        QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"), QStringLiteral("org.a11y.Bus"),
        QStringLiteral("GetAddress")));
    if (address.type() != QDBusMessage::ReplyMessage) {
        std::fprintf(stderr, "fake-accessible-app: no accessibility bus: %s\n", qPrintable(address.errorMessage()));
        return 1;
    }
    QDBusConnection bus = QDBusConnection::connectToBus(address.arguments().constFirst().toString(),
        QStringLiteral("fake-accessible-app"));
    FakeTree tree(bus, silent, crowdPlace);
    if (!bus.registerVirtualObject(QStringLiteral("/org/a11y/atspi/accessible"), &tree,
            QDBusConnection::SubPath)) {
        std::fprintf(stderr, "fake-accessible-app: cannot serve its tree: %s\n", qPrintable(bus.lastError().message()));
        return 1;
    }

    QDBusMessage embed = QDBusMessage::createMethodCall(QStringLiteral("org.a11y.atspi.Registry"),
        QStringLiteral("/org/a11y/atspi/accessible/root"), QStringLiteral("org.a11y.atspi.Socket"),
        QStringLiteral("Embed"));
    embed.setArguments({QVariant::fromValue(ObjectReference{bus.baseService(), QDBusObjectPath(prefix + QStringLiteral("root"))})});
    // The registry asks this application for its properties while it embeds it, so the
    // call must not block the loop that answers. A registry started for this call owns
    // its name a moment before it serves its objects, so an early refusal is tried again.
    std::function<void(int)> register_ = [&](int attemptsLeft) {
        auto* registered = new QDBusPendingCallWatcher(bus.asyncCall(embed), &app);
        QObject::connect(registered, &QDBusPendingCallWatcher::finished, [&, registered, attemptsLeft] {
            registered->deleteLater();
            if (!registered->isError()) {
                std::printf("ready\n");
                std::fflush(stdout);
            } else if (attemptsLeft > 0) {
                QTimer::singleShot(100, &app, [&, attemptsLeft] { register_(attemptsLeft - 1); });
            } else {
                std::fprintf(stderr, "fake-accessible-app: the registry refused it: %s\n",
                    qPrintable(registered->error().message()));
                QCoreApplication::exit(1);
            }
        });
    };
    register_(50);
    return app.exec();
}
