// The vellum program's track notifications in a real notification daemon: dunst on the
// test's display and private bus, read back through what dunst printed and its history
// (dunstctl), with dbus-monitor eavesdropping on the calls for what dunst does not print
// (the cover's size, the notification replaced).

#include "DesktopSession.h"
#include "FakeStatusNotifierWatcher.h"
#include "FreedesktopNotifications.h"
#include "NotificationDaemon.h"
#include "PanelPoints.h"
#include "VellumIdentity.h"
#include "VellumProgram.h"
#include "Wait.h"
#include "X11Probe.h"

#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace std::chrono_literals;

// Runs the vellum program against a demo player on a private session and judges it by what a
// notification daemon received. The fixture starts the player and the tray watcher but no daemon,
// so each test first decides who answers notifications and only then calls startVellum. From there
// a test skips with next(), learns the new title from the player through titleAfter, and waits for
// the label, a notification or a log line to follow. The track found at start gets no
// notification, so at least one skip is needed to see any.
const QString tidalPlayer = QStringLiteral("org.mpris.MediaPlayer2.tidaldemo");

class TrackNotificationsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(session.isRunning()) << "Xvfb, dbus-daemon or at-spi2-core is missing";
        ASSERT_TRUE(watcher.start());
        ASSERT_TRUE(tidal.start());
        // Notifications on, in a settings file of the test's own.
        ASSERT_TRUE(QDir(configHome.path()).mkpath(QStringLiteral("vellum")));
        // The file closes when SetUp returns, which puts the text on disk before a test starts
        // vellum.
        QFile settings(configHome.filePath(QStringLiteral("vellum/vellum.conf")));
        ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
        settings.write("[notifications]\ntracks=true\n");
    }

    // Ends vellum while the session, the watcher and the player are still there; the members are
    // destroyed only afterwards.
    void TearDown() override { VellumProgram::end(vellum); }

    // vellum following TIDAL, its label showing the track it found; that track's title.
    QString startVellum(QProcess::ProcessChannelMode channels = QProcess::ForwardedChannels)
    {
        QProcessEnvironment environment = VellumProgram::environment();
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome.path());
        environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("vellum.linux.debug=true"));
        // The checks in here are EXPECTs because the method returns a value. Forwarded channels
        // show vellum's output in the test's own; a caller that wants to read it passes
        // SeparateChannels.
        EXPECT_TRUE(VellumProgram::start(vellum, environment, channels));
        EXPECT_TRUE(watcher.waitForRegistration(1, 15s));
        const QString title = tidal.read(QStringLiteral("title"));
        EXPECT_TRUE(waitForLabel(title));
        return title;
    }

    // The label is the title after one space, and more text may follow it, so only the start is
    // compared. A label not there yet counts as empty and is asked for again.
    bool waitForLabel(const QString& title)
    {
        return waitUntil(
            [&] {
                return watcher.itemString(QStringLiteral("XAyatanaLabel")).value_or(QString()).startsWith(u' ' + title);
            },
            15s);
    }

    // Skips to TIDAL's next track through its own player, as its Next button does.
    void next()
    {
        // The call returns before the player has moved on; titleAfter is what waits for the new
        // track.
        QDBusConnection::sessionBus().asyncCall(
            QDBusMessage::createMethodCall(tidalPlayer, QStringLiteral("/org/mpris/MediaPlayer2"),
                QStringLiteral("org.mpris.MediaPlayer2.Player"), QStringLiteral("Next")));
    }
    // TIDAL's track once it differs from `before`.
    QString titleAfter(const QString& before)
    {
        QString title;
        // Each poll stores what it read, so the title returned is the one that ended the wait. On
        // a timeout it is still `before`, and no failure is raised here.
        waitUntil([&] { return (title = tidal.read(QStringLiteral("title"))) != before; });
        return title;
    }

    // Summaries in the order dunst received them. An update of a notification counts again, so a
    // title can occur more than once.
    QStringList summariesReceived()
    {
        QStringList summaries;
        for (const NotificationDaemon::Notification& notification : dunst.received())
            summaries.push_back(notification.summary);
        return summaries;
    }
    bool waitForNotification(const QString& summary)
    {
        return waitUntil([&] { return summariesReceived().contains(summary); }, 15s);
    }

    // Declared first because the watcher is built on its bus; being destroyed last, it outlives
    // everything that talks over that bus.
    DesktopSession session;
    FakeStatusNotifierWatcher watcher{session.bus()};
    DemoPlayerProcess tidal{{.play = true}};
    QTemporaryDir configHome;
    NotificationDaemon dunst;
    QProcess vellum;
};

TEST_F(TrackNotificationsTest, OneNotificationPerKeptTrackWithItsCoverReplacingTheLast)
{
    ASSERT_TRUE(dunst.start());
    // Listening starts before vellum does, so the first call recorded is vellum's first, the one
    // expected to replace nothing.
    NotifyCallMonitor monitor;
    ASSERT_TRUE(monitor.start(session.bus().address()));
    const QString found = startVellum();

    next();
    const QString second = titleAfter(found);
    ASSERT_TRUE(waitForNotification(second)) << summariesReceived().join(u", ").toStdString();
    const NotificationDaemon::Notification shown = dunst.received().constFirst();
    EXPECT_EQ(shown.appName, VellumIdentity::applicationName);
    EXPECT_EQ(shown.icon, VellumIdentity::iconName);
    EXPECT_EQ(shown.desktopEntry, VellumIdentity::applicationId);
    EXPECT_EQ(shown.body,
        tidal.read(QStringLiteral("xesam:artist")) + QStringLiteral(" — ") + tidal.read(QStringLiteral("xesam:album")));
    // The cover, at once or in the update that follows.
    EXPECT_TRUE(waitUntil([&] {
        const QList<NotificationDaemon::Notification> received = dunst.received();
        return std::any_of(received.cbegin(), received.cend(), [&](const auto& n) { return n.rawIcon; });
    }));
    // Taken once the cover has arrived and before the next skip, so every call in it belongs to
    // the second track.
    const QList<NotifyCallMonitor::Call> calls = monitor.calls();
    ASSERT_FALSE(calls.isEmpty());
    EXPECT_EQ(calls.constFirst().replacesId, 0u) << "nothing of Vellum's shows yet";
    for (const NotifyCallMonitor::Call& call : calls) {
        EXPECT_EQ(call.summary, second);
        if (!call.image)
            continue;
        // A fatal check, since the lines below read places up to 3 and would run past a shorter
        // list.
        ASSERT_EQ(call.image->size(), 5);
        const int width = call.image->at(0);
        const int height = call.image->at(1);
        // The longer side must be exactly coverSide. The other follows the picture's shape and
        // only has to stay above zero.
        EXPECT_EQ(std::max(width, height), FreedesktopNotifications::coverSide) << width << " × " << height;
        EXPECT_GT(std::min(width, height), 0);
        EXPECT_EQ(call.image->at(3), 8) << "bits per sample";
    }

    // A burst of skips: one notification, for the track that stays.
    next();
    // No waiting between the skips: a pause could let a track stay long enough to earn its own
    // notification.
    next();
    next();
    // The list cannot be empty here, as the second track's summary is already in it.
    ASSERT_TRUE(waitUntil([&] { return summariesReceived().constLast() != second; }, 15s));
    const QString kept = tidal.read(QStringLiteral("title"));
    EXPECT_EQ(summariesReceived().constLast(), kept);
    // A cover update repeats its track's summary, so repeats are removed before comparing; two
    // titles must be left.
    QStringList distinct = summariesReceived();
    distinct.removeDuplicates();
    EXPECT_EQ(distinct, (QStringList{second, kept})) << "never the track found at start, nor the skipped ones";
    // The first call replaces nothing and is skipped. Under the notification protocol a
    // replacement keeps the id it replaces, so one id fits all later calls.
    for (const NotifyCallMonitor::Call& call : monitor.calls().mid(1))
        EXPECT_EQ(call.replacesId, shown.id) << "each replaces the one before";

    // One notification in all, in dunst's own history once closed: each replaced the last.
    ASSERT_TRUE(dunst.closeAll());
    // Closed notifications go to dunst's history, so all are closed before it is read. Had one not
    // replaced the last, there would be two entries.
    const std::optional<QJsonArray> history = dunst.history();
    ASSERT_TRUE(history);
    ASSERT_EQ(history->size(), 1);
    const QJsonObject closed = history->first().toObject();
    // dunstctl wraps each value in an object, with the value itself under "data".
    EXPECT_EQ(closed.value(QStringLiteral("summary"))[QStringLiteral("data")].toString(), kept);
    EXPECT_EQ(closed.value(QStringLiteral("appname"))[QStringLiteral("data")].toString(),
        VellumIdentity::applicationName);
}

TEST_F(TrackNotificationsTest, NoneForATrackThatStartsWhileThePanelIsOpen)
{
    ASSERT_TRUE(dunst.start());
    const QString found = startVellum();
    X11Probe x11;
    const auto panelShown = [&] { return x11.visibleWindow(vellum.processId(), PanelPoints::panelSize).has_value(); };
    // Both activations use the same point: the first opens the panel, the second closes it.
    const QPoint button(700, 10);
    watcher.activate(button);
    // The panel must be on screen before the skip, or the new track could start while it is still
    // closed.
    ASSERT_TRUE(waitUntil(panelShown));

    next();
    const QString seen = titleAfter(found);
    // The label shows that vellum has taken in the new track while the panel is open; closing it
    // earlier could make the track count as one started without the panel.
    ASSERT_TRUE(waitForLabel(seen));
    watcher.activate(button);
    ASSERT_TRUE(waitUntil([&] { return !panelShown(); }));

    next();
    const QString afterwards = titleAfter(seen);
    // This later notification shows that they do work here, so the missing one for `seen` is not
    // just a late arrival.
    ASSERT_TRUE(waitForNotification(afterwards));
    QStringList distinct = summariesReceived();
    distinct.removeDuplicates();
    EXPECT_EQ(distinct, QStringList{afterwards}) << "not the track the open panel showed";
}

// Where the session's bus has no notification service to start (Debian's dunst makes
// itself one: the test's bus is given one that fails instead), each notification is
// dropped, and that said once.
TEST_F(TrackNotificationsTest, WithoutANotificationServiceOneLineSaysSo)
{
    // A session bus looks for service files in this folder of its runtime directory.
    const QString services = session.bus().runtimeDirectory() + QStringLiteral("/dbus-1/services");
    ASSERT_TRUE(QDir().mkpath(services));
    QFile failing(services + QStringLiteral("/org.freedesktop.Notifications.service"));
    ASSERT_TRUE(failing.open(QIODevice::WriteOnly));
    // /bin/false exits at once without taking the name, so starting the service fails and the call
    // gets an error.
    failing.write("[D-BUS Service]\nName=org.freedesktop.Notifications\nExec=/bin/false\n");
    // Closing writes the buffered text out, which has to happen before the bus is told to read the
    // folder again.
    failing.close();
    const QDBusMessage reloaded = QDBusConnection::sessionBus().call(
        QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("ReloadConfig")));
    ASSERT_EQ(reloaded.type(), QDBusMessage::ReplyMessage) << "the bus reads its services again";

    QString title = startVellum(QProcess::SeparateChannels);
    QString errors;
    const auto dropped = [&] {
        // Reading takes the text out of the process, so it is added up: both counts need
        // everything since the start.
        errors += QString::fromUtf8(vellum.readAllStandardError());
        return errors.count(QStringLiteral("notifications: dropped"));
    };
    // Each skip waits for its own dropped line. Two quick skips would count as a burst and give
    // one notification, and the second count would not be reached.
    for (int track = 1; track <= 2; ++track) {
        next();
        title = titleAfter(title);
        ASSERT_TRUE(waitUntil([&] { return dropped() == track; }, 15s)) << errors.toStdString();
    }
    // Checked after two drops, so a line written for each of them would be counted twice.
    EXPECT_EQ(errors.count(QStringLiteral("no notification service answers")), 1) << errors.toStdString();
}

}  // namespace
