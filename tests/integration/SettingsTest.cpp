// The settings file edited by hand under a running vellum: each change takes effect without
// a restart. The vellum program on a desktop of the test's own (Xvfb, a private session bus
// with a status-notifier watcher of the test's), following demo players through its adapter,
// with a catalogue on loopback.

#include "DesktopSession.h"
#include "FakeStatusNotifierWatcher.h"
#include "LoopbackHttpServer.h"
#include "QtPrinters.h"
#include "TestFiles.h"
#include "VellumProgram.h"
#include "Wait.h"

#include <QDBusPendingCall>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(session.isRunning()) << "Xvfb or dbus-daemon is missing";
        ASSERT_TRUE(configHome.isValid());
        ASSERT_TRUE(watcher.start());
    }

    void TearDown() override { VellumProgram::end(vellum); }

    QString settingsPath() const { return configHome.filePath(u"vellum/vellum.conf"_s); }

    // Each edit has a size of its own: a reader that goes by size and time (QSettings) could
    // take a second write within the same millisecond for the first.
    void edit(const QByteArray& contents)
    {
        static qsizetype padding = 0;
        ASSERT_TRUE(writeFile(settingsPath(), contents + QByteArray(++padding, '\n')));
    }

    void startVellum(QProcessEnvironment environment = VellumProgram::environment())
    {
        environment.insert(u"XDG_CONFIG_HOME"_s, configHome.path());
        ASSERT_TRUE(VellumProgram::start(vellum, environment));
        ASSERT_TRUE(watcher.waitForRegistration(1, 15s));
    }

    QString label() { return watcher.itemString(u"XAyatanaLabel"_s).value_or(u"<none>"_s); }

    // The wheel turned over the item as a host nobody knows sends it (KDE's way: 120 a notch
    // away from the user).
    void turnWheel(int delta)
    {
        const QDBusPendingCall scroll = watcher.callItem(u"Scroll"_s, {delta, u"vertical"_s});
        ASSERT_TRUE(waitUntil([&] { return scroll.isFinished(); }));
    }

    DesktopSession session;
    QTemporaryDir configHome;
    FakeStatusNotifierWatcher watcher{session.bus()};
    QProcess vellum;
};

TEST_F(SettingsTest, AnotherPlayerNamedTidalTheStatusTextAndTheWheelFollowTheFile)
{
    // A player Vellum does not know, playing: not TIDAL, so the label stays empty.
    DemoPlayerProcess mopidy({.instance = u"mopidy"_s, .desktopEntry = u"mopidy"_s, .play = true});
    ASSERT_TRUE(mopidy.start());
    startVellum();
    const QString title = mopidy.read(u"title"_s);
    const QString artist = mopidy.read(u"artist"_s);
    ASSERT_FALSE(title.isEmpty());
    EXPECT_EQ(label(), QString());

    edit("[tidal]\nidentities=mopidy\n");
    const QString titleAndArtist = u" "_s + title + u" \u2014 "_s + artist;
    EXPECT_TRUE(waitUntil(
        [&] {  // Clipped to 30 characters and an ellipsis.
            const QString shown = label();
            return shown.size() > 2 && titleAndArtist.startsWith(shown.chopped(1));
        },
        15s))
        << label().toStdString();

    edit("[tidal]\nidentities=mopidy\n[statusitem]\ntext=title\n");
    EXPECT_TRUE(waitUntil([&] { return label() == u" "_s + title; })) << label().toStdString();

    // The icon alone: no label, the title still in the tooltip.
    edit("[tidal]\nidentities=mopidy\n[statusitem]\ntext=icon\n");
    EXPECT_TRUE(waitUntil([&] { return label().isEmpty(); })) << label().toStdString();
    const auto toolTip = watcher.itemToolTip();
    ASSERT_TRUE(toolTip);
    EXPECT_TRUE(toolTip->description.startsWith(title)) << toolTip->description.toStdString();

    // The wheel moves the volume of the player that is TIDAL now (down a notch, from the top),
    // and the other way once the file says so; the label shows when the file is followed.
    const auto volume = [&] { return mopidy.read(u"volume"_s).toDouble(); };
    const double before = volume();
    turnWheel(-120);
    EXPECT_TRUE(waitUntil([&] { return std::abs(volume() - (before - 0.05)) < 0.001; })) << volume();
    edit("[tidal]\nidentities=mopidy\n[statusitem]\ntext=title\nwheel=reversed\n");
    ASSERT_TRUE(waitUntil([&] { return label() == u" "_s + title; })) << label().toStdString();
    turnWheel(-120);
    EXPECT_TRUE(waitUntil([&] { return std::abs(volume() - before) < 0.001; })) << volume();

    // Named no more, it is not TIDAL again.
    edit("[statusitem]\ntext=title\n");
    EXPECT_TRUE(waitUntil([&] { return label().isEmpty(); }, 15s)) << label().toStdString();
}

TEST_F(SettingsTest, WithLookupsOffTheCatalogueHearsNothingUntilTheyAreOn)
{
    LoopbackHttpServer catalogue;
    catalogue.serve(u"/search"_s, LoopbackHttpServer::Response{.body = R"({"resultCount":0,"results":[]})"});
    // Track notifications on, so that covers are wanted with the panel closed.
    edit("[covers]\nonline=false\n[notifications]\ntracks=true\n");
    DemoPlayerProcess tidal({.play = true});
    ASSERT_TRUE(tidal.start());
    QProcessEnvironment environment = VellumProgram::environment();
    environment.insert(u"VELLUM_CATALOGUE_URL"_s, catalogue.baseUrl());
    startVellum(environment);
    const QString first = tidal.read(u"title"_s);
    ASSERT_TRUE(waitUntil([&] { return label().startsWith(u" "_s + first); }, 15s)) << label().toStdString();

    // Turned on (the label shows when the file is followed), the next track's cover is looked
    // up: the first request the catalogue ever gets is for it.
    edit("[covers]\nonline=true\n[notifications]\ntracks=true\n[statusitem]\ntext=title\n");
    ASSERT_TRUE(waitUntil([&] { return label() == u" "_s + first; })) << label().toStdString();
    QProcess next;
    next.start(u"playerctl"_s, {u"--player=tidaldemo"_s, u"next"_s});
    ASSERT_TRUE(next.waitForFinished(10000));
    const QString second = tidal.read(u"title"_s);
    ASSERT_NE(second, first);
    ASSERT_TRUE(waitUntil([&] { return !catalogue.requests().empty(); }, 15s));
    const QString term = catalogue.requests().front().query.queryItemValue(u"term"_s, QUrl::FullyDecoded);
    const QString secondAlbum = tidal.read(u"album"_s);
    EXPECT_TRUE(term.contains(secondAlbum) || term.contains(second)) << term.toStdString();
    EXPECT_FALSE(term.contains(first)) << term.toStdString();
}

}  // namespace
