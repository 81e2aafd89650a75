// The status item as a StatusNotifierItem on a private session bus, seen by a watcher and
// host of the test's own: registration across watcher restarts, the published icon, label
// and tooltip, and clicks. Qt runs on its offscreen platform, which has no tray of its own.

#include "FakeStatusNotifierWatcher.h"
#include "LinuxStatusItem.h"
#include "PrivateBus.h"
#include "QtPrinters.h"
#include "StatusNotifierItem.h"
#include "TestFiles.h"
#include "Wait.h"

#include <QCursor>
#include <QFile>
#include <QGuiApplication>
#include <QIconEngine>
#include <QPainter>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <climits>

#include <memory>
#include <vector>

// Each test puts an item on a named bus connection, changes it through its setters or calls it as
// a panel would, then checks what the fake watcher read and which signals the item emitted. The
// fixture owns the bus, the watcher and the item under test, and takes them down in that order
// reversed. Results arrive asynchronously, so tests wait for a condition before they compare, and
// signal spies are attached before the event they count. QRect's printer stays outside the unnamed
// namespace because gtest finds it by argument-dependent lookup, which searches the global
// namespace where QRect lives.
static void PrintTo(const QRect& rect, std::ostream* os)
{
    *os << "QRect(" << rect.x() << ", " << rect.y() << " " << rect.width() << "×" << rect.height() << ")";
}

namespace {

using Presence = StatusNotifierItem::WatcherPresence;

// Three different channel values, so that swapped bytes show: as opaque ARGB in network order a
// pixel must read ff 11 22 33.
const QColor logoColour(0x11, 0x22, 0x33);

// The logo's shape (23.62 × 16, wider than tall) in one colour, under a theme icon name.
class LogoEngine : public QIconEngine {
public:
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode, QIcon::State) override
    {
        // Fills whatever rectangle it is given, so the clear margins the pixel checks look for
        // depend on the caller honouring actualSize.
        painter->fillRect(rect, logoColour);
    }
    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override
    {
        // For a 16 × 16 request the width is the limit: 16 × 16 / 23.62 = 10.8, rounded to a size
        // of 16 × 11. That leaves five rows to share above and below.
        return QSizeF(23.62, 16).scaled(QSizeF(size), Qt::KeepAspectRatio).toSize();
    }
    // The engine has no state, so a fresh one is a full copy.
    QIconEngine* clone() const override { return new LogoEngine; }
    // QIcon::name() asks the engine for this, which lets an icon drawn in code still carry a theme
    // name for the IconName property.
    QString iconName() override { return QStringLiteral("vellum-symbolic"); }
};

QIcon logo()
{
    // QIcon takes ownership of the engine, so nothing here deletes it.
    return QIcon(new LogoEngine);
}

// Shared set-up for both kinds of item. A test fills either m_item, the bare notifier item, or
// m_appItem, the application's wrapper around one; the watcher is left stopped so that each test
// decides when it appears.
class StatusNotifierItemTest : public testing::Test {
protected:
    // A fatal failure here makes gtest skip the test body, so a machine without the daemon fails
    // at once instead of at each wait.
    void SetUp() override { ASSERT_TRUE(m_bus.isRunning()) << "dbus-daemon is missing"; }

    void TearDown() override
    {
        // The items go before their connection is dropped, since they still hold it. Resetting the
        // one a test did not create does nothing.
        m_item.reset();
        m_appItem.reset();
        // Qt keeps a named connection in a process-wide table until it is disconnected by name;
        // left there, the next test's fixture would find a connection to a bus that has gone.
        QDBusConnection::disconnectFromBus(m_itemConnectionName);
    }

    // How many renderings an icon property holds; -1 when it cannot be read.
    qsizetype pixmapCount(const QString& property)
    {
        // -1 keeps a failed read apart from a property that was read and is empty, so expecting 0
        // cannot pass by accident.
        const auto pixmaps = m_watcher.itemPixmaps(property);
        return pixmaps ? pixmaps->size() : -1;
    }

    // Tests call this again after the item exists and compare baseService() with what the watcher
    // saw, so they rely on the fixed name giving back the same connection.
    QDBusConnection itemConnection() const { return m_bus.connect(m_itemConnectionName); }

    StatusNotifierItem& startItem()
    {
        m_item = std::make_unique<StatusNotifierItem>(itemConnection());
        return *m_item;
    }

    // Order matters: the watcher is constructed from the bus, so the bus must be declared first,
    // which also makes it the last of the two to be destroyed.
    PrivateBus m_bus;
    FakeStatusNotifierWatcher m_watcher{m_bus};
    const QString m_itemConnectionName = QStringLiteral("status-item-under-test");
    std::unique_ptr<StatusNotifierItem> m_item;
    std::unique_ptr<LinuxStatusItem> m_appItem;
};

TEST_F(StatusNotifierItemTest, RegistersWithTheWatcherAndPublishesItsIcon)
{
    // The watcher is up before the item exists, the opposite order to the test that follows a
    // watcher coming and going.
    ASSERT_TRUE(m_watcher.start());
    StatusNotifierItem& item = startItem();
    QSignalSpy buttonChanged(&item, &StatusItem::buttonChanged);
    item.setImage(logo(), QStringLiteral("Vellum"));
    item.setIconThemePath(QStringLiteral("/opt/vellum/share/vellum/icons"));

    ASSERT_TRUE(waitUntil([&] { return item.hasButton(); }));
    // Going from no button to a button is one change; setting the image and the theme path must
    // not add to it.
    EXPECT_EQ(buttonChanged.count(), 1);
    const auto registration = m_watcher.waitForRegistration();
    ASSERT_TRUE(registration);
    // Registered by its connection's name; the conventional name is its too.
    EXPECT_EQ(registration->service(), itemConnection().baseService());
    EXPECT_TRUE(item.serviceName().startsWith(
        QStringLiteral("org.kde.StatusNotifierItem-%1-").arg(QCoreApplication::applicationPid())));
    EXPECT_EQ(registration->sender, itemConnection().baseService());
    EXPECT_EQ(registration->path(), QStringLiteral("/StatusNotifierItem"));

    // Read back over the bus as a host would. The rows with an empty QString check that the
    // property is empty.
    const struct {
        const char* name;
        QString value;
    } texts[] = {
        {"Id", QStringLiteral("Vellum")},
        {"Title", QStringLiteral("Vellum")},
        {"Category", QStringLiteral("ApplicationStatus")},
        {"Status", QStringLiteral("Active")},
        {"IconName", QStringLiteral("vellum-symbolic")},
        {"IconThemePath", QStringLiteral("/opt/vellum/share/vellum/icons")},
        {"OverlayIconName", QString()},
        {"AttentionIconName", QString()},
        {"Menu", QStringLiteral("/MenuBar")},
        {"XAyatanaLabelGuide", QString()},
    };
    // The name is streamed into the failure message because the rows share one expectation.
    for (const auto& text : texts)
        EXPECT_EQ(m_watcher.itemString(QLatin1String(text.name)), text.value) << text.name;
    EXPECT_EQ(m_watcher.itemProperty(QStringLiteral("ItemIsMenu")), QVariant(false));
    EXPECT_EQ(m_watcher.itemProperty(QStringLiteral("WindowId")), QVariant(0));
    EXPECT_EQ(pixmapCount(QStringLiteral("AttentionIconPixmap")), 0);

    // Drawn on square canvases of the usual panel sizes, the logo's shape centred on each,
    // the rows above and below it clear; ARGB, network order.
    const auto pixmaps = m_watcher.itemPixmaps(QStringLiteral("IconPixmap"));
    ASSERT_TRUE(pixmaps);
    QList<QSize> sizes;
    for (const FakeStatusNotifierWatcher::IconPixmap& pixmap : *pixmaps) {
        sizes.push_back({pixmap.width, pixmap.height});
        // Fatal, because the pixel reads below compute offsets from width and height. A 16 × 16
        // pixmap must hold 16 × 16 × 4 = 1024 bytes.
        ASSERT_EQ(pixmap.argb.size(), qsizetype(pixmap.width) * pixmap.height * 4);
        // Rows are packed with no padding: in a 16-wide pixmap pixel (8, 8) starts at byte (8 × 16
        // + 8) × 4 = 544.
        const auto pixel = [&](int x, int y) { return pixmap.argb.mid((qsizetype(y) * pixmap.width + x) * 4, 4); };
        EXPECT_EQ(pixel(pixmap.width / 2, pixmap.height / 2), QByteArray("\xff\x11\x22\x33", 4));
        // The shape is wider than tall, so it must reach the left edge at mid-height, while the
        // top row checked next stays transparent.
        EXPECT_EQ(pixel(0, pixmap.height / 2), QByteArray("\xff\x11\x22\x33", 4));
        EXPECT_EQ(pixel(pixmap.width / 2, 0), QByteArray(4, '\0'));
    }
    // Compares the order as well as the sizes, from smallest to largest.
    EXPECT_EQ(sizes, (QList<QSize>{{16, 16}, {22, 22}, {24, 24}, {32, 32}, {48, 48}}));

    // A new image is announced.
    const qsizetype announced = m_watcher.itemSignals(QStringLiteral("NewIcon")).size();
    // A null icon must clear both forms of the image, the theme name and the pixmaps. The count is
    // taken beforehand because the first setImage may already have been announced.
    item.setImage(QIcon(), QString());
    EXPECT_TRUE(waitUntil([&] { return m_watcher.itemSignals(QStringLiteral("NewIcon")).size() > announced; }));
    EXPECT_EQ(m_watcher.itemString(QStringLiteral("IconName")), QString());
    EXPECT_EQ(pixmapCount(QStringLiteral("IconPixmap")), 0);
}

TEST_F(StatusNotifierItemTest, TheLabelShowsTheTitleBesideTheImageAndTheToolTipAlways)
{
    ASSERT_TRUE(m_watcher.start());
    StatusNotifierItem& item = startItem();
    ASSERT_TRUE(m_watcher.waitForRegistration());
    const QString title = QStringLiteral(" Song — Artist");
    using Position = StatusItem::ImagePosition;

    // The steps run in order on one item and build on each other, so moving or removing a row
    // changes what the later rows should expect. The leading space of the title belongs to the
    // label; the tooltip has it trimmed.
    const struct {
        const char* what;
        std::function<void()> change;
        QString label;
        QString toolTip;
        QStringList labelsAnnounced;  // every XAyatanaNewLabel so far
    } steps[] = {
        {"at first", [] {}, QString(), QString(), {}},
        {"title, image only", [&] { item.setTitle(title); }, QString(), QStringLiteral("Song — Artist"), {}},
        {"image leading", [&] { item.setImagePosition(Position::imageLeading); }, title,
            QStringLiteral("Song — Artist"), {title}},
        {"same title again", [&] { item.setTitle(title); }, title, QStringLiteral("Song — Artist"), {title}},
        {"new title", [&] { item.setTitle(QStringLiteral(" Next")); }, QStringLiteral(" Next"), QStringLiteral("Next"),
            {title, QStringLiteral(" Next")}},
        {"image only again", [&] { item.setImagePosition(Position::imageOnly); }, QString(), QStringLiteral("Next"),
            {title, QStringLiteral(" Next"), QString()}},
        {"no title, image leading",
            [&] {
                // The label was already empty in image-only mode and stays empty without a title,
                // so neither call may announce one, and the expected list equals the previous
                // row's.
                item.setTitle(QString());
                item.setImagePosition(Position::imageLeading);
            },
            QString(), QString(), {title, QStringLiteral(" Next"), QString()}},
        {"title back", [&] { item.setTitle(title); }, title, QStringLiteral("Song — Artist"),
            {title, QStringLiteral(" Next"), QString(), title}},
    };
    for (const auto& step : steps) {
        step.change();
        EXPECT_EQ(m_watcher.itemString(QStringLiteral("XAyatanaLabel")), step.label) << step.what;
        const auto toolTip = m_watcher.itemToolTip();
        // Fatal because the result is dereferenced straight after.
        ASSERT_TRUE(toolTip) << step.what;
        EXPECT_EQ(toolTip->title, QStringLiteral("Vellum")) << step.what;
        EXPECT_EQ(toolTip->description, step.toolTip) << step.what;
        EXPECT_TRUE(toolTip->iconName.isEmpty() && toolTip->pixmaps.isEmpty()) << step.what;
        // A signal too many shows in a later step's list.
        EXPECT_TRUE(waitUntil([&] { return m_watcher.newLabels() == step.labelsAnnounced; }))
            << step.what << ": " << m_watcher.newLabels().join(QLatin1Char('|')).toStdString();
    }
    // Four tooltip texts were set: the first title, " Next", the empty title and the first title
    // again. Repeating a title and moving the image leave the text alone and must not count.
    EXPECT_TRUE(waitUntil([&] { return m_watcher.itemSignals(QStringLiteral("NewToolTip")).size() == 4; }));
}

TEST_F(StatusNotifierItemTest, ClicksComeWithTheirAnchorAndMarkTheButton)
{
    ASSERT_TRUE(m_watcher.start());
    StatusNotifierItem& item = startItem();
    ASSERT_TRUE(m_watcher.waitForRegistration());
    QSignalSpy activated(&item, &StatusItem::activated);
    QSignalSpy contextMenu(&item, &StatusItem::contextMenuRequested);
    // Until a click arrives the item has no idea where the host drew it, so it has no rectangle
    // and contains no point.
    EXPECT_FALSE(item.buttonRect());
    EXPECT_FALSE(item.contains(QPoint(0, 0)));

    // The offscreen screen has no reserved strips: the anchor is the click's own pixel.
    ASSERT_TRUE(QGuiApplication::primaryScreen()->geometry().contains(QPoint(300, 200)));
    m_watcher.activate(QPoint(300, 200));
    ASSERT_TRUE(waitUntil([&] { return activated.count() == 1; }));
    EXPECT_EQ(activated.at(0).at(0).toRect(), QRect(300, 200, 1, 1));
    EXPECT_EQ(item.buttonRect(), QRect(300, 200, 1, 1));
    EXPECT_TRUE(item.contains(QPoint(300, 200)));
    // The hit area reaches 16 pixels beyond the anchor: 300 + 16 = 316 and 200 - 16 = 184 are its
    // last column and first row, and 317 is already outside.
    EXPECT_TRUE(item.contains(QPoint(316, 184)));
    EXPECT_FALSE(item.contains(QPoint(317, 200)));
    EXPECT_FALSE(item.contains(QPoint(300, 500)));

    // A host that knows no position sends (0, 0): the pointer's.
    QCursor::setPos(QPoint(123, 45));
    // A precondition of the next click: if the platform did not move the pointer, the fallback to
    // its position could not be told apart.
    ASSERT_EQ(QCursor::pos(), QPoint(123, 45));
    m_watcher.activate(QPoint(0, 0));
    ASSERT_TRUE(waitUntil([&] { return activated.count() == 2; }));
    EXPECT_EQ(activated.at(1).at(0).toRect(), QRect(QCursor::pos(), QSize(1, 1)));
    EXPECT_TRUE(item.contains(QCursor::pos()));

    m_watcher.contextMenu(QPoint(40, 50));
    ASSERT_TRUE(waitUntil([&] { return contextMenu.count() == 1; }));
    EXPECT_EQ(contextMenu.at(0).at(0).toPoint(), QPoint(40, 50));
    // A context-menu request must not count as an activation too.
    EXPECT_EQ(activated.count(), 2);
}

TEST_F(StatusNotifierItemTest, AMiddleClickIsTheSecondActionAndTheWheelTurnsInNotches)
{
    ASSERT_TRUE(m_watcher.start());
    StatusNotifierItem& item = startItem();
    ASSERT_TRUE(m_watcher.waitForRegistration());
    QSignalSpy activated(&item, &StatusItem::activated);
    QSignalSpy secondary(&item, &StatusItem::secondaryActivated);
    QSignalSpy wheel(&item, &StatusItem::wheelTurned);

    // Plain hosts and the Ayatana ones each have their own middle click.
    m_watcher.callItem(QStringLiteral("SecondaryActivate"), {20, 30});
    // This variant takes a single unsigned number where the plain one takes two coordinates; both
    // must end in the same signal.
    m_watcher.callItem(QStringLiteral("XAyatanaSecondaryActivate"), {uint(1234)});
    ASSERT_TRUE(waitUntil([&] { return secondary.count() == 2; }));

    // A host nobody knows yet sends Qt's angle, as KDE's do: the parts of a notch add up
    // to whole notches (a light touchpad swipe of twenty eighths is one), a turn back starts
    // afresh, and horizontal turns do nothing. What each known host sends is a unit test's.
    const std::vector<int> touchpadSwipe(20, 8);
    // Deltas are angles of 120 to the notch, and what is left over carries into the next row. The
    // swipe sums to 160, giving one notch with 40 over. In the next row each reversal drops the
    // remainder, leaving 60. INT_MIN turns back again, so that 60 must go: INT_MIN / 120 is
    // -17895697, while keeping it would give -17895696.
    const struct {
        std::vector<int> deltas;
        const char* orientation;
        QList<int> notches;  // wheelTurned so far
    } turns[] = {
        {{120}, "vertical", {1}},
        {{-240}, "vertical", {1, -2}},
        {touchpadSwipe, "vertical", {1, -2, 1}},
        {{1, -1, 60, 0}, "Vertical", {1, -2, 1}},
        {{120}, "horizontal", {1, -2, 1}},
        {{120}, "diagonal", {1, -2, 1}},
        {{INT_MIN}, "vertical", {1, -2, 1, INT_MIN / 120}},
    };
    for (const auto& turn : turns) {
        for (const int delta : turn.deltas) {
            QDBusPendingCall scroll =
                m_watcher.callItem(QStringLiteral("Scroll"), {delta, QString::fromLatin1(turn.orientation)});
            // Waiting for each reply before the next call keeps the deltas in order and ties an
            // error to the delta that caused it.
            ASSERT_TRUE(waitUntil([&] { return scroll.isFinished(); }));
            EXPECT_FALSE(scroll.isError()) << delta << turn.orientation;
        }
        // A caller met for the first time is looked up first: the turn may come later.
        const auto seen = [&] {
            QList<int> notches;
            for (const QList<QVariant>& signal : wheel)
                notches.push_back(signal.at(0).toInt());
            return notches;
        };
        // The result is ignored on purpose: on a timeout the comparison below fails and prints
        // both lists.
        waitUntil([&] { return seen() == turn.notches; });
        EXPECT_EQ(seen(), turn.notches) << turn.deltas.front() << " " << turn.orientation;
    }
    // Neither the middle clicks nor the wheel may reach the main action.
    EXPECT_EQ(activated.count(), 0);

    // Which way each host turns is known by its program (unit tests); the user's setting
    // turns it round in the application (SettingsTest).
}

TEST_F(StatusNotifierItemTest, ARefusedRegistrationIsTriedAgainAndSaysWhy)
{
    // A watcher whose name is on the bus before its object answers UnknownObject.
    m_watcher.refuseRegistrations(2);
    ASSERT_TRUE(m_watcher.start());
    QStringList warnings;
    // A Qt message handler is a plain function pointer, so the lambda cannot capture; the static
    // pointer is its way to the local list.
    static QStringList* sink = nullptr;
    sink = &warnings;
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
            if (type == QtWarningMsg)
                sink->push_back(text);
        });
    StatusNotifierItem& item = startItem();
    // The limit is given explicitly, as two refusals and the retries after them have to fit in it.
    const bool registered = waitUntil([&] { return item.hasButton(); }, std::chrono::seconds(10));
    // Restored before the first fatal assertion. That assertion would leave the function with the
    // handler still installed and its pointer aimed at a destroyed list.
    qInstallMessageHandler(previous);
    ASSERT_TRUE(registered);
    EXPECT_EQ(m_watcher.refusedRegistrations(), 2);
    // Refused attempts are counted apart from registrations, so two refusals and one success give
    // 2 and 1.
    EXPECT_EQ(m_watcher.registrations().size(), 1);
    // One warning for each refusal. The handler collects warnings from any source, so an unrelated
    // one would fail this as well.
    ASSERT_EQ(warnings.size(), 2) << warnings.join(u'\n').toStdString();
    EXPECT_TRUE(warnings.at(0).contains(QStringLiteral("org.freedesktop.DBus.Error.UnknownObject")));
    EXPECT_TRUE(warnings.at(0).contains(QStringLiteral("No such object path")));
}

TEST_F(StatusNotifierItemTest, TheToolTipIsWithdrawnWhileThePanelIsOpen)
{
    ASSERT_TRUE(m_watcher.start());
    StatusNotifierItem& item = startItem();
    ASSERT_TRUE(m_watcher.waitForRegistration());
    item.setTitle(QStringLiteral(" Song — Artist"));
    // Waits until the title's own announcement is in, so that the counts below start from a known
    // 1.
    ASSERT_TRUE(waitUntil([&] { return m_watcher.itemSignals(QStringLiteral("NewToolTip")).size() == 1; }));
    const qsizetype announced = 1;

    item.setToolTipOffered(false);
    EXPECT_TRUE(waitUntil([&] { return m_watcher.itemSignals(QStringLiteral("NewToolTip")).size() == announced + 1; }));
    auto toolTip = m_watcher.itemToolTip();
    ASSERT_TRUE(toolTip);
    // Withdrawing blanks the title too, not just the description, so a host has nothing left to
    // show.
    EXPECT_TRUE(toolTip->title.isEmpty() && toolTip->description.isEmpty());

    // A new title meanwhile is kept for later, not shown.
    item.setTitle(QStringLiteral(" Next"));
    // Offering the tooltip again accounts for the one further signal: 1 + 2 = 3 leaves no room for
    // one from the title set meanwhile.
    item.setToolTipOffered(true);
    EXPECT_TRUE(waitUntil([&] { return m_watcher.itemSignals(QStringLiteral("NewToolTip")).size() == announced + 2; }));
    toolTip = m_watcher.itemToolTip();
    ASSERT_TRUE(toolTip);
    EXPECT_EQ(toolTip->title, QStringLiteral("Vellum"));
    EXPECT_EQ(toolTip->description, QStringLiteral("Next"));
}

TEST_F(StatusNotifierItemTest, AbsurdClickPointsAnchorAtThemAndStayFarFromOthers)
{
    ASSERT_TRUE(m_watcher.start());
    StatusNotifierItem& item = startItem();
    ASSERT_TRUE(m_watcher.waitForRegistration());
    QSignalSpy activated(&item, &StatusItem::activated);
    // Each pair is chosen to upset 32-bit arithmetic. INT_MIN - INT_MAX wraps to 1, so opposite
    // corners would look like neighbours. In the last row INT_MAX + 16 would wrap to a negative
    // right edge, and since QRect::contains accepts reversed edges, -10 would fall inside.
    const struct {
        QPoint click;
        QPoint farAway;
    } cases[] = {
        {{INT_MIN, INT_MIN}, {INT_MAX, INT_MAX}},
        {{INT_MAX, INT_MAX}, {INT_MIN, INT_MIN}},
        {{INT_MIN, INT_MAX}, {INT_MAX, INT_MIN}},
        {{INT_MAX, 200}, {-10, 200}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.click.x() << ", " << c.click.y());
        const qsizetype before = activated.count();
        m_watcher.activate(c.click);
        ASSERT_TRUE(waitUntil([&] { return activated.count() == before + 1; }));
        // Passing the same point as both corners makes a 1 × 1 rectangle, because QRect's corners
        // are inclusive, and needs no addition that could overflow at INT_MAX.
        EXPECT_EQ(activated.last().at(0).toRect(), QRect(c.click, c.click));
        EXPECT_TRUE(item.contains(c.click));
        EXPECT_FALSE(item.contains(c.farAway));
        EXPECT_FALSE(item.contains(QPoint(300, 200)));
    }
}

TEST_F(StatusNotifierItemTest, FollowsTheWatcherAsItComesGoesAndComesBack)
{
    StatusNotifierItem& item = startItem();
    QSignalSpy buttonChanged(&item, &StatusItem::buttonChanged);
    // Absence has to be learned from the bus first, so it is waited for, not expected right after
    // construction.
    ASSERT_TRUE(waitUntil([&] { return item.watcherPresence() == Presence::absent; }));
    EXPECT_FALSE(item.hasButton());

    ASSERT_TRUE(m_watcher.start());
    ASSERT_TRUE(m_watcher.waitForRegistration(1));
    ASSERT_TRUE(waitUntil([&] { return item.hasButton(); }));
    EXPECT_EQ(item.watcherPresence(), Presence::present);

    m_watcher.stop();
    ASSERT_TRUE(waitUntil([&] { return !item.hasButton(); }));
    EXPECT_EQ(item.watcherPresence(), Presence::absent);

    ASSERT_TRUE(m_watcher.start());
    // The argument is the running total: the watcher's record spans its restart, so this waits for
    // the second registration and cannot be satisfied by the first.
    const auto again = m_watcher.waitForRegistration(2);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->service(), itemConnection().baseService());
    ASSERT_TRUE(waitUntil([&] { return item.hasButton(); }));
    // Shown, hidden and shown again. The first finding that no watcher exists is not a change, as
    // there was no button before.
    EXPECT_EQ(buttonChanged.count(), 3);
    EXPECT_EQ(m_watcher.itemString(QStringLiteral("Id")), QStringLiteral("Vellum"));
    EXPECT_EQ(m_watcher.registrations().size(), 2);
}

TEST_F(StatusNotifierItemTest, TheAppsItemIsTheNotifierItemWhileAWatcherExists)
{
    ASSERT_TRUE(m_watcher.start());
    m_appItem = std::make_unique<LinuxStatusItem>(itemConnection());
    QSignalSpy buttonChanged(m_appItem.get(), &StatusItem::buttonChanged);
    QSignalSpy activated(m_appItem.get(), &StatusItem::activated);
    // The image, title and position are set without waiting for the button, so they must reach the
    // host whether they come before or after registration.
    m_appItem->setImage(logo(), QStringLiteral("Vellum"));
    m_appItem->setTitle(QStringLiteral(" Song — Artist"));
    m_appItem->setImagePosition(StatusItem::ImagePosition::imageLeading);

    ASSERT_TRUE(waitUntil([&] { return m_appItem->hasButton(); }));
    EXPECT_FALSE(m_appItem->usesTrayIcon());
    ASSERT_TRUE(m_watcher.waitForRegistration());
    EXPECT_EQ(m_watcher.itemString(QStringLiteral("XAyatanaLabel")), QStringLiteral(" Song — Artist"));
    EXPECT_EQ(m_watcher.itemString(QStringLiteral("IconName")), QStringLiteral("vellum-symbolic"));
    m_watcher.activate(QPoint(300, 200));
    ASSERT_TRUE(waitUntil([&] { return activated.count() == 1; }));
    EXPECT_EQ(activated.at(0).at(0).toRect(), QRect(300, 200, 1, 1));
    // Five pixels off the anchor in both directions, within the 16-pixel margin, so the wrapper
    // must pass the question on to the notifier item.
    EXPECT_TRUE(m_appItem->contains(QPoint(305, 195)));

    // With the watcher gone the offscreen platform offers no tray: no button at all.
    m_watcher.stop();
    ASSERT_TRUE(waitUntil([&] { return !m_appItem->hasButton(); }));
    EXPECT_FALSE(m_appItem->usesTrayIcon());
    // Once for the button appearing and once for it going.
    EXPECT_EQ(buttonChanged.count(), 2);
}

TEST_F(StatusNotifierItemTest, WithoutWatcherOrBusNothingShowsAndNothingBreaks)
{
    m_appItem = std::make_unique<LinuxStatusItem>(itemConnection());
    // A QDBusConnection made from a name nobody registered is a disconnected one, which stands for
    // a session without a bus.
    LinuxStatusItem offTheBus(QDBusConnection(QStringLiteral("no-such-connection")));
    QSignalSpy buttonChanged(m_appItem.get(), &StatusItem::buttonChanged);
    for (LinuxStatusItem* item : {m_appItem.get(), &offTheBus}) {
        item->setImage(logo(), QStringLiteral("Vellum"));
        item->setTitle(QStringLiteral(" Song — Artist"));
        item->setImagePosition(StatusItem::ImagePosition::imageLeading);
        item->setIconThemePath(QStringLiteral("/nowhere"));
    }
    // Checked without waiting: with no bus there is nobody to ask, so the answer must be known
    // already. The item on the real bus needs the wait below.
    EXPECT_EQ(offTheBus.notifierItem().watcherPresence(), Presence::absent);
    // Once the bus said there is no watcher, the item looked for a tray: offscreen has none.
    ASSERT_TRUE(waitUntil([&] { return m_appItem->notifierItem().watcherPresence() == Presence::absent; }));
    for (LinuxStatusItem* item : {m_appItem.get(), &offTheBus}) {
        EXPECT_FALSE(item->hasButton());
        EXPECT_FALSE(item->usesTrayIcon());
        EXPECT_FALSE(item->buttonRect());
        EXPECT_FALSE(item->contains(QPoint(10, 10)));
    }
    // Neither a missing watcher nor a missing tray is a change for an item that never had a
    // button.
    EXPECT_EQ(buttonChanged.count(), 0);
    EXPECT_TRUE(m_watcher.registrations().isEmpty());
}

}  // namespace
