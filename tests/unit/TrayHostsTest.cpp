// What each tray host sends: the program behind a caller, and the wheel's notches by host.

#include "TrayHosts.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstddef>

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
        {"ayatana-indicator-application-service", 1},
        {"gnome-shell", 1},
        {"xapp-sn-watcher", 1},
        {"notification-area-applet", -1},  // MATE
        {"swaybar", 1},
        {"waybar", 2},
        {"plasmashell", -120},
        {"lxqt-panel", -120},
        {"an-unknown-host", -120},  // as KDE's do
    };
    for (const auto& host : hosts) {
        SCOPED_TRACE(host.program);
        const TrayHosts::Traits traits = TrayHosts::traitsOf(QString::fromLatin1(host.program));
        EXPECT_EQ(TrayHosts::notchesAwayFromUser(host.notchDown, traits, false), -1);
        EXPECT_EQ(TrayHosts::notchesAwayFromUser(-host.notchDown, traits, false), 1);
        // The user's setting turns any host round.
        EXPECT_EQ(TrayHosts::notchesAwayFromUser(host.notchDown, traits, true), 1);
    }
}

TEST(TrayHostsTest, NotchesComeAsAnglesOrSingleSteps)
{
    const TrayHosts::Traits kde = TrayHosts::traitsOf(u"plasmashell");
    const struct {
        int delta;
        int notches;
    } cases[] = {{120, 1}, {240, 2}, {-360, -3}, {1, 1}, {-1, -1}, {119, 1}, {0, 0}, {INT_MAX, INT_MAX / 120},
        {INT_MIN, INT_MIN / 120}};
    for (const auto& c : cases)
        EXPECT_EQ(TrayHosts::notchesAwayFromUser(c.delta, kde, false), c.notches) << c.delta;
}

}  // namespace
