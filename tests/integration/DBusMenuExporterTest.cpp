// The status item's menu as hosts see it over com.canonical.dbusmenu on a private bus: the
// layout and properties of a QMenu, clicks, refreshes before showing, new layouts, and bad
// calls answered with D-Bus errors.

#include "DBusMenuExporter.h"
#include "PrivateBus.h"
#include "Wait.h"

#include <QAction>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCall>
#include <QDBusReply>
#include <QElapsedTimer>
#include <QMenu>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <vector>

namespace {

const QString menuPath = QStringLiteral("/MenuBar");
const QString menuInterface = QStringLiteral("com.canonical.dbusmenu");

class DBusMenuExporterTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_bus.isRunning()) << "dbus-daemon is missing";
        m_menu.setTitle(QStringLiteral("unused"));
        m_show = m_menu.addAction(QStringLiteral("Show Player"));
        m_show->setCheckable(true);
        m_open = m_menu.addAction(QStringLiteral("Open &TIDAL"));
        m_hidden = m_menu.addAction(QStringLiteral("Enable Background Controls\u2026"));
        m_hidden->setVisible(false);
        m_menu.addSeparator();
        m_disabled = m_menu.addAction(QStringLiteral("Say_hello && go"));
        m_disabled->setEnabled(false);
        m_exporter = std::make_unique<DBusMenuExporter>(m_bus.connect(QStringLiteral("menu-owner")), menuPath);
        m_exporter->setMenu(&m_menu);
        m_host = m_bus.connect(QStringLiteral("menu-host"));
        m_owner = m_bus.connect(QStringLiteral("menu-owner")).baseService();
    }

    void TearDown() override
    {
        m_exporter.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("menu-owner"));
        QDBusConnection::disconnectFromBus(QStringLiteral("menu-host"));
    }

    // A call from the host, answered while the event loop runs.
    QDBusMessage call(const QString& method, const QVariantList& arguments)
    {
        QDBusMessage message = QDBusMessage::createMethodCall(m_owner, menuPath, menuInterface, method);
        message.setArguments(arguments);
        QDBusPendingCall pending = m_host.asyncCall(message, 5000);
        waitUntil([&] { return pending.isFinished(); });
        return pending.reply();
    }

    std::optional<DBusMenuLayoutItem> layout(int parent, int depth, const QStringList& names = {})
    {
        const QDBusMessage reply = call(QStringLiteral("GetLayout"), {parent, depth, names});
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 2) {
            qWarning("GetLayout: %s %s", qPrintable(reply.errorName()), qPrintable(reply.errorMessage()));
            return std::nullopt;
        }
        DBusMenuLayoutItem item;
        reply.arguments().at(1).value<QDBusArgument>() >> item;
        return item;
    }

    PrivateBus m_bus;
    QMenu m_menu;
    QAction* m_show = nullptr;
    QAction* m_open = nullptr;
    QAction* m_hidden = nullptr;
    QAction* m_disabled = nullptr;
    std::unique_ptr<DBusMenuExporter> m_exporter;
    QDBusConnection m_host{QString()};
    QString m_owner;
};

QStringList labels(const DBusMenuLayoutItem& item)
{
    QStringList list;
    for (const DBusMenuLayoutItem& child : item.children)
        list << child.properties.value(QStringLiteral("label"), child.properties.value(QStringLiteral("type"))).toString();
    return list;
}

TEST_F(DBusMenuExporterTest, TheLayoutCarriesTheMenusItemsAndTheirState)
{
    const auto whole = layout(DBusMenuExporter::rootId, -1);
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->properties.value(QStringLiteral("children-display")), QStringLiteral("submenu"));
    // Mnemonics become underscores, a literal underscore doubles, "&&" is one ampersand.
    EXPECT_EQ(labels(*whole), (QStringList{"Show Player", "Open _TIDAL", "Enable Background Controls\u2026", "separator",
                                  "Say__hello & go"}));
    ASSERT_EQ(whole->children.size(), 5u);
    const QVariantMap show = whole->children[0].properties;
    EXPECT_EQ(show.value(QStringLiteral("toggle-type")), QStringLiteral("checkmark"));
    EXPECT_EQ(show.value(QStringLiteral("toggle-state")), 0);
    EXPECT_EQ(whole->children[2].properties.value(QStringLiteral("visible")), false);
    EXPECT_EQ(whole->children[4].properties.value(QStringLiteral("enabled")), false);
    EXPECT_FALSE(whole->children[1].properties.contains(QStringLiteral("enabled")));  // the default

    const int showId = whole->children[0].id;
    const struct {
        const char* what;
        int parent;
        int depth;
        QStringList names;
        std::size_t children;
        QStringList firstChildProperties;
    } cases[] = {
        {"depth 0: the root alone", 0, 0, {}, 0, {}},
        {"depth 1", 0, 1, {}, 5, {"label", "toggle-state", "toggle-type"}},
        {"a huge depth", 0, INT_MAX, {}, 5, {"label", "toggle-state", "toggle-type"}},
        {"a very negative depth", 0, INT_MIN, {}, 5, {"label", "toggle-state", "toggle-type"}},
        {"named properties only", 0, -1, {"label", "no-such-property"}, 5, {"label"}},
        {"an item without children", showId, -1, {}, 0, {}},
    };
    for (const auto& c : cases) {
        const auto item = layout(c.parent, c.depth, c.names);
        ASSERT_TRUE(item) << c.what;
        EXPECT_EQ(item->id, c.parent) << c.what;
        ASSERT_EQ(item->children.size(), c.children) << c.what;
        if (c.children > 0) {
            EXPECT_EQ(item->children[0].properties.keys(), c.firstChildProperties) << c.what;
        }
    }

    // The same ids in every answer, and in the group properties.
    const QDBusMessage group = call(QStringLiteral("GetGroupProperties"),
        {QVariant::fromValue(QList<int>{showId, 999}), QStringList{QStringLiteral("label")}});
    ASSERT_EQ(group.type(), QDBusMessage::ReplyMessage);
    DBusMenuItemPropertiesList properties;
    group.arguments().at(0).value<QDBusArgument>() >> properties;
    ASSERT_EQ(properties.size(), 1);  // the unknown id is left out
    EXPECT_EQ(properties[0].id, showId);
    EXPECT_EQ(properties[0].properties, (QVariantMap{{QStringLiteral("label"), QStringLiteral("Show Player")}}));

    const QDBusReply<QDBusVariant> label = call(QStringLiteral("GetProperty"), {showId, QStringLiteral("label")});
    ASSERT_TRUE(label.isValid());
    EXPECT_EQ(label.value().variant(), QStringLiteral("Show Player"));
}

TEST_F(DBusMenuExporterTest, ClicksTriggerUsableItemsOnly)
{
    const auto whole = layout(0, -1);
    ASSERT_TRUE(whole);
    QSignalSpy opened(m_open, &QAction::triggered);
    QSignalSpy hidden(m_hidden, &QAction::triggered);
    QSignalSpy disabled(m_disabled, &QAction::triggered);
    QSignalSpy aboutToTrigger(m_exporter.get(), &DBusMenuExporter::itemAboutToTrigger);
    const QVariant noData = QVariant::fromValue(QDBusVariant(0));

    for (const int index : {2, 3, 4})  // hidden, separator, disabled
        EXPECT_EQ(call(QStringLiteral("Event"), {whole->children[index].id, QStringLiteral("clicked"), noData, uint(0)}).type(),
            QDBusMessage::ReplyMessage);
    EXPECT_EQ(call(QStringLiteral("Event"), {whole->children[1].id, QStringLiteral("hovered"), noData, uint(0)}).type(),
        QDBusMessage::ReplyMessage);
    EXPECT_EQ(call(QStringLiteral("Event"), {whole->children[1].id, QStringLiteral("clicked"), noData, uint(0)}).type(),
        QDBusMessage::ReplyMessage);
    ASSERT_TRUE(waitUntil([&] { return opened.count() == 1; }));
    EXPECT_EQ(aboutToTrigger.count(), 1);
    EXPECT_EQ(hidden.count() + disabled.count(), 0);

    // A group: the unknown ids come back, the known ones are carried out.
    QSignalSpy shown(m_show, &QAction::triggered);
    const DBusMenuEventList events{{whole->children[0].id, QStringLiteral("clicked"), QDBusVariant(0), 0},
        {4242, QStringLiteral("clicked"), QDBusVariant(0), 0}};
    const QDBusReply<QList<int>> errors = call(QStringLiteral("EventGroup"), {QVariant::fromValue(events)});
    ASSERT_TRUE(errors.isValid()) << errors.error().message().toStdString();
    EXPECT_EQ(errors.value(), QList<int>{4242});
    EXPECT_TRUE(waitUntil([&] { return shown.count() == 1; }));
}

TEST_F(DBusMenuExporterTest, FloodsOfClicksAreAFewActionsAndLongGroupsAreCut)
{
    const auto whole = layout(0, -1);
    ASSERT_TRUE(whole);
    const int open = whole->children[1].id;
    QSignalSpy opened(m_open, &QAction::triggered);
    const auto events = [](int count, int id) {
        return QVariant::fromValue(DBusMenuEventList(count, DBusMenuEvent{id, QStringLiteral("clicked"), QDBusVariant(0), 0}));
    };

    // One group of a caller's twenty thousand clicks on an item is one click.
    const QDBusReply<QList<int>> clicks = call(QStringLiteral("EventGroup"), {events(20000, open)});
    ASSERT_TRUE(clicks.isValid()) << clicks.error().message().toStdString();
    EXPECT_TRUE(clicks.value().isEmpty());
    ASSERT_TRUE(waitUntil([&] { return opened.count() == 1; }));

    // A group past what any host sends: only its first events are looked at, so the answer
    // names no more than those.
    DBusMenuEventList unknown(20000, DBusMenuEvent{4242, QStringLiteral("clicked"), QDBusVariant(0), 0});
    unknown.front().eventId = QStringLiteral("hovered");
    unknown.front().id = open;
    const QDBusReply<QList<int>> errors = call(QStringLiteral("EventGroup"), {QVariant::fromValue(unknown)});
    ASSERT_TRUE(errors.isValid()) << errors.error().message().toStdString();
    EXPECT_EQ(errors.value(), QList<int>(DBusMenuExporter::mostEventsPerGroup - 1, 4242));

    // Single clicks as fast as a caller can send them: an action at most each time a hand
    // could have clicked again.
    opened.clear();
    QElapsedTimer flood;
    flood.start();
    std::vector<QDBusPendingCall> calls;
    for (int i = 0; i < 2000; ++i) {
        QDBusMessage click = QDBusMessage::createMethodCall(m_owner, menuPath, menuInterface, QStringLiteral("Event"));
        click.setArguments({open, QStringLiteral("clicked"), QVariant::fromValue(QDBusVariant(0)), uint(0)});
        calls.push_back(m_host.asyncCall(click));
    }
    ASSERT_TRUE(waitUntil([&] {
        return std::all_of(calls.begin(), calls.end(), [](const QDBusPendingCall& c) { return c.isFinished(); });
    }, std::chrono::seconds(60)));
    const auto clickTimes = 1 + flood.elapsed() / DBusMenuExporter::sameClickWithin.count();
    QCoreApplication::processEvents();
    EXPECT_LE(opened.count(), clickTimes);

    // Shown again, the menu takes a click at once.
    opened.clear();
    EXPECT_EQ(call(QStringLiteral("AboutToShow"), {0}).type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(call(QStringLiteral("Event"), {open, QStringLiteral("clicked"), QVariant::fromValue(QDBusVariant(0)), uint(0)}).type(),
        QDBusMessage::ReplyMessage);
    EXPECT_TRUE(waitUntil([&] { return opened.count() == 1; }));
}

TEST_F(DBusMenuExporterTest, BadCallsGetErrorsAndChangeNothing)
{
    QSignalSpy opened(m_open, &QAction::triggered);
    const QVariant noData = QVariant::fromValue(QDBusVariant(0));
    const DBusMenuEventList unknownOnly{{-5, QStringLiteral("clicked"), QDBusVariant(0), 0}};
    const struct {
        const char* what;
        QString method;
        QVariantList arguments;
        QString error;
    } cases[] = {
        {"layout of an unknown id", "GetLayout", {77, -1, QStringList()}, "org.freedesktop.DBus.Error.InvalidArgs"},
        {"a negative id", "GetLayout", {-1, -1, QStringList()}, "org.freedesktop.DBus.Error.InvalidArgs"},
        {"property of an unknown id", "GetProperty", {77, QStringLiteral("label")}, "org.freedesktop.DBus.Error.InvalidArgs"},
        {"an unknown property", "GetProperty", {0, QStringLiteral("label")}, "org.freedesktop.DBus.Error.InvalidArgs"},
        {"event for an unknown id", "Event", {77, QStringLiteral("clicked"), noData, uint(0)},
            "org.freedesktop.DBus.Error.InvalidArgs"},
        {"a group of unknown ids only", "EventGroup", {QVariant::fromValue(unknownOnly)},
            "org.freedesktop.DBus.Error.InvalidArgs"},
        {"about to show an unknown id", "AboutToShow", {77}, "org.freedesktop.DBus.Error.InvalidArgs"},
        {"an id of the wrong type", "Event", {QStringLiteral("1"), QStringLiteral("clicked"), noData, uint(0)},
            "org.freedesktop.DBus.Error.UnknownMethod"},
        {"arguments missing", "GetLayout", {0}, "org.freedesktop.DBus.Error.UnknownMethod"},
        {"no such method", "Explode", {}, "org.freedesktop.DBus.Error.UnknownMethod"},
    };
    for (const auto& c : cases) {
        const QDBusMessage reply = call(c.method, c.arguments);
        EXPECT_EQ(reply.type(), QDBusMessage::ErrorMessage) << c.what;
        EXPECT_EQ(reply.errorName(), c.error) << c.what;
    }
    // Still answering, and nothing was triggered.
    EXPECT_TRUE(layout(0, -1));
    EXPECT_EQ(opened.count(), 0);
}

TEST_F(DBusMenuExporterTest, TheMenuRefreshesBeforeShowingAndAnnouncesEachChangeOnce)
{
    QSignalSpy menuOpened(m_exporter.get(), &DBusMenuExporter::menuOpened);
    // The application's menu brings itself up to date as it is about to show.
    bool offerBackground = false;
    QObject::connect(&m_menu, &QMenu::aboutToShow, [&] { m_hidden->setVisible(offerBackground); });

    QSignalSpy updated(m_exporter.get(), &DBusMenuExporter::LayoutUpdated);
    const QDBusReply<bool> unchanged = call(QStringLiteral("AboutToShow"), {0});
    ASSERT_TRUE(unchanged.isValid());
    EXPECT_FALSE(unchanged.value());
    EXPECT_EQ(menuOpened.count(), 1);
    EXPECT_EQ(updated.count(), 0);

    offerBackground = true;
    const uint before = m_exporter->revision();
    const QDBusReply<bool> changed = call(QStringLiteral("AboutToShow"), {0});
    ASSERT_TRUE(changed.isValid());
    EXPECT_TRUE(changed.value());
    EXPECT_EQ(updated.count(), 1);
    EXPECT_GT(m_exporter->revision(), before);
    const auto whole = layout(0, -1);
    ASSERT_TRUE(whole);
    EXPECT_FALSE(whole->children[2].properties.contains(QStringLiteral("visible")));

    // Changes made by the application: several at once are one new layout.
    m_show->setChecked(true);
    m_open->setText(QStringLiteral("Open TIDAL"));
    m_menu.addAction(QStringLiteral("Later"));
    ASSERT_TRUE(waitUntil([&] { return updated.count() == 2; }));
    const auto after = layout(0, -1);
    ASSERT_TRUE(after);
    EXPECT_EQ(after->children[0].properties.value(QStringLiteral("toggle-state")), 1);
    EXPECT_EQ(labels(*after).last(), QStringLiteral("Later"));
    // A setting that changes nothing announces nothing.
    m_show->setChecked(true);
    QCoreApplication::processEvents();
    EXPECT_EQ(updated.count(), 2);

    // The group form reports the root as updated, and unknown ids as errors.
    offerBackground = false;
    const QDBusMessage group = call(QStringLiteral("AboutToShowGroup"), {QVariant::fromValue(QList<int>{0, 88})});
    ASSERT_EQ(group.type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(qdbus_cast<QList<int>>(group.arguments().at(0)), QList<int>{0});
    EXPECT_EQ(qdbus_cast<QList<int>>(group.arguments().at(1)), QList<int>{88});
    EXPECT_EQ(menuOpened.count(), 3);
}

}  // namespace
