// The Preferences window offscreen, over the real things it shows: the players on a private
// session bus (demo players, followed by MprisApplications), a settings file of the test's
// own and the start at login in an autostart folder of the test's.

#include "DesktopSession.h"
#include "MprisApplications.h"
#include "PreferencesWindow.h"
#include "QtPrinters.h"
#include "SettingsFile.h"
#include "TestFiles.h"
#include "Wait.h"
#include "XdgAutostart.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace std::chrono_literals;

const QString otherId = QStringLiteral("org.example.Other");

// A demo player on the test's bus, drawing nowhere.
DemoPlayerProcess::Options hiddenPlayer(DemoPlayerProcess::Options options)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    options.hidden = true;
    options.environment = environment;
    return options;
}

class PreferencesWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(bus.isRunning());
        ASSERT_TRUE(config.isValid());
        ASSERT_TRUE(tidal.start());
    }

    // The window once the players on the bus have answered.
    PreferencesWindow& openWindow()
    {
        EXPECT_TRUE(waitUntil([&] { return players->isSettled(); }));
        window = std::make_unique<PreferencesWindow>(settings, players, startAtLogin, catalogueUrl);
        window->show();
        return *window;
    }

    QListWidgetItem* row(const QString& desktopId) const
    {
        QListWidget* list = window->playerList();
        for (int i = 0; i < list->count(); ++i) {
            if (list->item(i)->data(PreferencesWindow::desktopIdRole) == desktopId)
                return list->item(i);
        }
        return nullptr;
    }

    QStringList rowIds() const
    {
        QStringList ids;
        for (int i = 0; i < window->playerList()->count(); ++i)
            ids.append(window->playerList()->item(i)->data(PreferencesWindow::desktopIdRole).toString());
        return ids;
    }

    VellumSettings inTheFile() const { return VellumSettings::read(settingsPath()); }
    QString settingsPath() const { return config.filePath(QStringLiteral("vellum.conf")); }

    PrivateBus bus;  // first: the players and the connection below use it
    QTemporaryDir config;
    const QString catalogueUrl = QStringLiteral("https://catalogue.example.org/search");
    SettingsFile settings{settingsPath()};
    std::shared_ptr<StartAtLogin> startAtLogin =
        std::make_shared<XdgAutostart>(QStringList{config.path()}, QStringLiteral("/usr/bin/vellum"));
    DemoPlayerProcess tidal{
        hiddenPlayer({.instance = QStringLiteral("tidalhifi"), .profile = QStringLiteral("tidal-hifi")})};
    std::shared_ptr<MprisApplications> players = std::make_shared<MprisApplications>(QDBusConnection::sessionBus());
    std::unique_ptr<PreferencesWindow> window;
};

TEST_F(PreferencesWindowTest, ListsThePlayersOnTheBusAndTicksTheOnesTheUserTakesForTidal)
{
    openWindow();
    ASSERT_EQ(rowIds(), QStringList{QStringLiteral("tidal-hifi")});
    QListWidgetItem* builtIn = row(QStringLiteral("tidal-hifi"));
    EXPECT_EQ(builtIn->text(), u"Tidal Hi-Fi (tidal-hifi) — built in");
    EXPECT_EQ(builtIn->checkState(), Qt::Checked);
    EXPECT_FALSE(builtIn->flags() & Qt::ItemIsUserCheckable) << "a built-in one is always TIDAL";

    // A player that comes while the window is open is listed, unticked.
    auto other = std::make_unique<DemoPlayerProcess>(
        hiddenPlayer({.instance = QStringLiteral("other"), .desktopEntry = otherId}));
    ASSERT_TRUE(other->start());
    ASSERT_TRUE(waitUntil([&] { return row(otherId) != nullptr; })) << rowIds().join(u' ').toStdString();
    EXPECT_EQ(row(otherId)->text(), u"Vellum Demo Player (org.example.Other)");
    EXPECT_EQ(row(otherId)->checkState(), Qt::Unchecked);

    // Ticking it lists it in the file, and in the settings in effect.
    row(otherId)->setCheckState(Qt::Checked);
    ASSERT_TRUE(waitUntil([&] { return inTheFile().tidalIdentities == QStringList{otherId}; }));
    EXPECT_EQ(settings.settings().tidalIdentities, QStringList{otherId});

    // Gone from the bus, it stays ticked, so that it can be taken back; unticked, it goes.
    other.reset();
    ASSERT_TRUE(waitUntil([&] { return row(otherId) && row(otherId)->text().endsWith(u"— not running"); }))
        << rowIds().join(u' ').toStdString();
    EXPECT_EQ(row(otherId)->checkState(), Qt::Checked);
    row(otherId)->setCheckState(Qt::Unchecked);
    ASSERT_TRUE(waitUntil([&] { return inTheFile().tidalIdentities.isEmpty(); }));
    EXPECT_TRUE(waitUntil([&] { return row(otherId) == nullptr; }));
}

// Each control writes its own key, and leaves the others as they were.
TEST_F(PreferencesWindowTest, EachControlIsSavedToTheFile)
{
    openWindow();
    const auto choose = [](QComboBox* choice, int index) {
        choice->setCurrentIndex(index);
        emit choice->activated(index);
    };
    struct Change {
        const char* what;
        std::function<void(PreferencesWindow&)> act;
        std::function<void(VellumSettings&)> expect;
    };
    const Change changes[] = {
        {"title only", [&](PreferencesWindow& w) { choose(w.statusTextChoice(), 1); },
            [](VellumSettings& s) { s.statusText = VellumSettings::StatusText::titleOnly; }},
        {"icon only", [&](PreferencesWindow& w) { choose(w.statusTextChoice(), 2); },
            [](VellumSettings& s) { s.statusText = VellumSettings::StatusText::iconOnly; }},
        {"covers off", [](PreferencesWindow& w) { w.coverLookupCheck()->click(); },
            [](VellumSettings& s) { s.coverLookup = false; }},
        {"notifications on", [](PreferencesWindow& w) { w.notificationsCheck()->click(); },
            [](VellumSettings& s) { s.notifications = true; }},
        {"wheel reversed", [&](PreferencesWindow& w) { choose(w.wheelChoice(), 1); },
            [](VellumSettings& s) { s.wheelDirection = VellumSettings::WheelDirection::reversed; }},
        {"title and artist again", [&](PreferencesWindow& w) { choose(w.statusTextChoice(), 0); },
            [](VellumSettings& s) { s.statusText = VellumSettings::StatusText::titleAndArtist; }},
    };
    VellumSettings expected;
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        change.act(*window);
        change.expect(expected);
        EXPECT_EQ(inTheFile(), expected);
        EXPECT_EQ(settings.settings(), expected);
    }

    // Start at login is the autostart entry's, not the file's.
    const QString entry = config.filePath(QStringLiteral("autostart/app.vellum.Vellum.desktop"));
    window->startAtLoginCheck()->click();
    EXPECT_TRUE(QFileInfo::exists(entry));
    EXPECT_TRUE(window->startAtLoginCheck()->isChecked());
    window->startAtLoginCheck()->click();
    EXPECT_FALSE(QFileInfo::exists(entry));
}

TEST_F(PreferencesWindowTest, AHandEditOfTheFileShowsAtOnce)
{
    openWindow();
    ASSERT_TRUE(writeFile(settingsPath(),
        "[tidal]\nidentities=org.example.Other\n"
        "[statusitem]\ntext=icon\nwheel=reversed\n"
        "[covers]\nonline=false\n"
        "[notifications]\ntracks=true\n"));
    ASSERT_TRUE(waitUntil([&] { return window->statusTextChoice()->currentIndex() == 2; }));
    EXPECT_EQ(window->wheelChoice()->currentIndex(), 1);
    EXPECT_FALSE(window->coverLookupCheck()->isChecked());
    EXPECT_TRUE(window->notificationsCheck()->isChecked());
    ASSERT_TRUE(row(otherId));
    EXPECT_EQ(row(otherId)->text(), u"org.example.Other — not running");
    EXPECT_EQ(row(otherId)->checkState(), Qt::Checked);
}

// The cover lookup says what is sent, and to which host: the one covers are looked up at.
TEST_F(PreferencesWindowTest, TheCoverLookupSaysWhatIsSentWhere)
{
    openWindow();
    const QString text = window->coverLookupNote()->text();
    EXPECT_TRUE(text.contains(u"artist, album and title")) << text.toStdString();
    EXPECT_TRUE(text.contains(u"catalogue.example.org")) << text.toStdString();
    EXPECT_TRUE(window->coverLookupNote()->isVisible());
    EXPECT_LE(window->minimumSizeHint().width(), 480);
}

TEST_F(PreferencesWindowTest, TheKeyboardReachesAndTogglesEveryControl)
{
    DemoPlayerProcess other(hiddenPlayer({.instance = QStringLiteral("other"), .desktopEntry = otherId}));
    ASSERT_TRUE(other.start());
    openWindow();
    QApplication::setActiveWindow(window.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    QPushButton* close = window->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Close);
    const QList<QWidget*> order{window->playerList(), window->statusTextChoice(), window->coverLookupCheck(),
        window->notificationsCheck(), window->wheelChoice(), window->startAtLoginCheck(), close};
    window->playerList()->setFocus();
    for (qsizetype i = 1; i < order.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), order[i]) << "Tab " << i;
    }
    // Each has a name a screen reader says: its own text, or its label's.
    for (QWidget* control : order) {
        const QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(control);
        ASSERT_NE(accessible, nullptr);
        EXPECT_FALSE(accessible->text(QAccessible::Name).isEmpty()) << control->metaObject()->className();
    }

    // Space ticks the player the list is on; Down picks the next choice.
    window->playerList()->setFocus();
    window->playerList()->setCurrentItem(row(otherId));
    QTest::keyClick(window->playerList(), Qt::Key_Space);
    EXPECT_TRUE(waitUntil([&] { return inTheFile().tidalIdentities == QStringList{otherId}; }));
    window->coverLookupCheck()->setFocus();
    QTest::keyClick(window->coverLookupCheck(), Qt::Key_Space);
    EXPECT_FALSE(inTheFile().coverLookup);
    window->wheelChoice()->setFocus();
    QTest::keyClick(window->wheelChoice(), Qt::Key_Down);
    EXPECT_EQ(inTheFile().wheelDirection, VellumSettings::WheelDirection::reversed);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(window->isVisible());
    window->show();
    QApplication::setActiveWindow(window.get());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_W, Qt::ControlModifier);
    EXPECT_FALSE(window->isVisible());
}

// Without a desktop's start at login, the window offers none; without a bus, it lists the
// user's own ids alone.
TEST_F(PreferencesWindowTest, OffersOnlyWhatTheDesktopHas)
{
    settings.save([] {
        VellumSettings listed;
        listed.tidalIdentities = {otherId};
        return listed;
    }());
    const PreferencesWindow bare(settings, nullptr, nullptr, catalogueUrl);
    EXPECT_EQ(bare.startAtLoginCheck(), nullptr);
    ASSERT_EQ(bare.playerList()->count(), 1);
    EXPECT_EQ(bare.playerList()->item(0)->text(), u"org.example.Other — not running");
}

}  // namespace
