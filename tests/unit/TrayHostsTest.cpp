// What each tray host sends: the program behind a caller, and the wheel's notches by host.

#include "TrayHosts.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstddef>
#include <vector>

#include <unistd.h>

namespace {

// A command line as /proc holds it: the literal's bytes, NULs included, less its own end.
template <std::size_t size>
QByteArray commandLine(const char (&text)[size])
{
    return QByteArray(text, qsizetype(size) - 1);
}

TEST(TrayHostsTest, TheProgramIsTheFirstArgumentsLastPathComponent)
{
    const struct {
        QByteArray commandLine;
        QString program;
    } cases[] = {
        {commandLine("/usr/libexec/ayatana-indicator-application/ayatana-indicator-application-service\0"),
            QStringLiteral("ayatana-indicator-application-service")},
        {commandLine("gnome-shell\0--wayland\0"), QStringLiteral("gnome-shell")},
        {commandLine("waybar\0-c\0/tmp/config.json\0"), QStringLiteral("waybar")},
        {commandLine("/usr/bin/plasmashell"), QStringLiteral("plasmashell")},  // no NUL at all
        {QByteArray(), QString()},
        {commandLine("/\0"), QString()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TrayHosts::programName(c.commandLine), c.program) << c.commandLine.constData();
}

TEST(TrayHostsTest, ThisProcessIsFoundByItsOwnProgram)
{
    EXPECT_EQ(TrayHosts::programOfProcess(uint(::getpid())), QStringLiteral("vellum_unit_tests"));
    EXPECT_EQ(TrayHosts::programOfProcess(0), QString());
}

TEST(TrayHostsTest, AWheelNotchDownLowersTheVolumeInEveryKnownHost)
{
    // What each host sends for one notch towards the user, as measured in each.
    const struct {
        const char* program;
        int notchDown;
    } hosts[] = {
        {"ayatana-indicator-application-service", 1}, {"gnome-shell", 1}, {"xapp-sn-watcher", 1},
        {"notification-area-applet", -1},  // MATE
        {"swaybar", 1}, {"waybar", 2}, {"plasmashell", -120}, {"lxqt-panel", -120},
        {"an-unknown-host", -120},  // as KDE's do
    };
    for (const auto& host : hosts) {
        SCOPED_TRACE(host.program);
        const TrayHosts::Traits traits = TrayHosts::traitsOf(QString::fromLatin1(host.program));
        WheelNotches wheel;
        EXPECT_EQ(TrayHosts::notchesAwayFromUser(wheel, host.notchDown, traits), -1);
        EXPECT_EQ(TrayHosts::notchesAwayFromUser(wheel, -host.notchDown, traits), 1);
    }
}

TEST(TrayHostsTest, EachHostsPartsOfANotchAddUpToWholeNotches)
{
    const TrayHosts::Traits kde = TrayHosts::traitsOf(u"plasmashell");
    const TrayHosts::Traits ayatana = TrayHosts::traitsOf(u"ayatana-indicator-application-service");
    const struct {
        const char* what;
        const TrayHosts::Traits& traits;
        std::vector<int> deltas;
        int notches;  // all the deltas together
    } cases[] = {
        {"a notch of Qt's angle", kde, {120}, 1},
        {"one down", kde, {-120}, -1},
        {"twenty eighths of a notch from a touchpad", kde, std::vector<int>(20, 8), 1},
        {"single units from a host of angles", kde, {1, 1, 1, -1}, 0},
        {"the largest turns", kde, {INT_MAX, INT_MIN}, INT_MAX / 120 + INT_MIN / 120},
        {"a step host's steps, GTK's way round", ayatana, {1, 1, 1}, -3},
        {"a step host's turn back", ayatana, {1, -1, -1}, 1},
        {"a step host's largest turns", ayatana, {INT_MIN, INT_MAX}, 0},
    };
    for (const auto& c : cases) {
        WheelNotches wheel;
        long long notches = 0;
        for (const int delta : c.deltas)
            notches += TrayHosts::notchesAwayFromUser(wheel, delta, c.traits);
        EXPECT_EQ(notches, c.notches) << c.what;
    }
}

TEST(TrayHostsTest, CallersAreKeptUpToABoundHoweverManyNamesCome)
{
    TrayHosts::KnownCallers callers;
    const TrayHosts::Traits gtk{.positiveScrollIsDown = true, .scrollNotch = 1};
    callers.remember(QStringLiteral(":1.7"), gtk);
    for (int name = 0; name < 20000; ++name) {
        callers.remember(QStringLiteral(":2.%1").arg(name), {});
        ASSERT_LE(callers.size(), TrayHosts::KnownCallers::mostKept) << name;
    }
    EXPECT_TRUE(callers.find(QStringLiteral(":2.19999")));
    EXPECT_FALSE(callers.find(QStringLiteral(":1.7"))) << "forgotten among the flood";

    // A caller met again is remembered in its place, and keeps its own traits.
    TrayHosts::KnownCallers few;
    few.remember(QStringLiteral(":1.7"), gtk);
    few.remember(QStringLiteral(":1.7"), gtk);
    ASSERT_TRUE(few.find(QStringLiteral(":1.7")));
    EXPECT_EQ(few.size(), 1);
    EXPECT_EQ(few.find(QStringLiteral(":1.7"))->scrollNotch, 1);
    EXPECT_FALSE(few.find(QStringLiteral(":1.8")));
}

}  // namespace
