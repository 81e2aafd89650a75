// Start at login through the XDG autostart folder: the entry written, the user's entry over
// the system's, and folders that cannot be written, said in one line each.

#include "StandardErrorCapture.h"
#include "XdgAutostart.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace Qt::StringLiterals;

const QString entryName = u"autostart/app.vellum.Vellum.desktop"_s;

void writeFile(const QString& path, const QByteArray& contents)
{
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(contents);
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class XdgAutostartTest : public ::testing::Test {
protected:
    QString userEntry() const { return QDir(user.path()).filePath(entryName); }
    QString systemEntry() const { return QDir(system.path()).filePath(entryName); }
    XdgAutostart autostart() const { return XdgAutostart({user.path(), system.path()}, u"/usr/bin/vellum"_s); }

    QTemporaryDir user;
    QTemporaryDir system;
};

TEST_F(XdgAutostartTest, TurningOnWritesAnEntryForTheProgramAndTurningOffRemovesIt)
{
    XdgAutostart startAtLogin = autostart();
    EXPECT_FALSE(startAtLogin.isOn()) << "off until the user turns it on";
    EXPECT_EQ(startAtLogin.entryPath(), userEntry());

    ASSERT_TRUE(startAtLogin.setOn(true));  // the autostart folder does not exist yet
    EXPECT_TRUE(startAtLogin.isOn());
    EXPECT_EQ(readFile(userEntry()), XdgAutostart::entryFor(u"/usr/bin/vellum"_s));
    EXPECT_EQ(XdgAutostart::entryFor(u"/usr/bin/vellum"_s),
        "[Desktop Entry]\nType=Application\nName=Vellum\nExec=/usr/bin/vellum\nTryExec=/usr/bin/vellum\n"
        "Icon=vellum-symbolic\nTerminal=false\nX-GNOME-Autostart-enabled=true\n");
    ASSERT_TRUE(startAtLogin.setOn(true)) << "again: the same entry";

    ASSERT_TRUE(startAtLogin.setOn(false));
    EXPECT_FALSE(QFile::exists(userEntry()));
    EXPECT_FALSE(startAtLogin.isOn());
    EXPECT_TRUE(startAtLogin.setOn(false)) << "already off";
}

TEST_F(XdgAutostartTest, ProgramPathsAreQuotedAndEscapedAsDesktopsReadExec)
{
    const struct {
        QString program;
        QString argument;  // as Exec's argument, before the value's own escaping
        QByteArray execLine;  // as written in the file
    } cases[] = {
        {u"/usr/bin/vellum"_s, u"/usr/bin/vellum"_s, "Exec=/usr/bin/vellum"},
        {u"/home/a b/vellum"_s, u"\"/home/a b/vellum\""_s, "Exec=\"/home/a b/vellum\""},
        {u"/opt/$HOME/vellum"_s, u"\"/opt/\\$HOME/vellum\""_s, "Exec=\"/opt/\\\\$HOME/vellum\""},
        {u"/opt/100%/vellum"_s, u"/opt/100%%/vellum"_s, "Exec=/opt/100%%/vellum"},
        {u"/opt/a\\b/vellum"_s, u"\"/opt/a\\\\b/vellum\""_s, "Exec=\"/opt/a\\\\\\\\b/vellum\""},
        {u"/opt/\"q\"/vellum"_s, u"\"/opt/\\\"q\\\"/vellum\""_s, "Exec=\"/opt/\\\\\"q\\\\\"/vellum\""},
        {u"/opt/`x`;(y)/vellum"_s, u"\"/opt/\\`x\\`;(y)/vellum\""_s, "Exec=\"/opt/\\\\`x\\\\`;(y)/vellum\""},
        {u"/opt/line\nbreak"_s, u"\"/opt/line\nbreak\""_s, "Exec=\"/opt/line\\nbreak\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program.toStdString());
        EXPECT_EQ(XdgAutostart::execArgument(c.program), c.argument);
        EXPECT_TRUE(XdgAutostart::entryFor(c.program).contains("\n" + c.execLine + "\n"))
            << XdgAutostart::entryFor(c.program).toStdString();
    }
}

TEST_F(XdgAutostartTest, TheUsersEntryDecidesOverTheSystemsAndOffHidesTheSystems)
{
    const struct {
        const char* what;
        QByteArray systemEntry;  // empty: none
        QByteArray userEntry;    // empty: none
        bool on;
    } cases[] = {
        {"a system entry", "[Desktop Entry]\nExec=vellum\n", "", true},
        {"a system entry switched off for GNOME", "[Desktop Entry]\nX-GNOME-Autostart-enabled=false\n", "", false},
        {"the user's hidden entry over the system's", "[Desktop Entry]\nExec=vellum\n",
            "[Desktop Entry]\nHidden=true\n", false},
        {"Hidden in another group", "", "[Desktop Entry]\nExec=vellum\n[Desktop Action x]\nHidden=true\n", true},
        {"Hidden = true, spaced", "", "[Desktop Entry]\nHidden = true\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(userEntry());
        QFile::remove(systemEntry());
        if (!c.systemEntry.isEmpty())
            writeFile(systemEntry(), c.systemEntry);
        if (!c.userEntry.isEmpty())
            writeFile(userEntry(), c.userEntry);
        EXPECT_EQ(autostart().isOn(), c.on);
    }

    // Turning off while the system's entry would start Vellum leaves a hidden entry of the user's.
    QFile::remove(userEntry());
    writeFile(systemEntry(), "[Desktop Entry]\nExec=vellum\n");
    XdgAutostart startAtLogin = autostart();
    ASSERT_TRUE(startAtLogin.setOn(false));
    EXPECT_FALSE(startAtLogin.isOn());
    EXPECT_TRUE(readFile(userEntry()).contains("\nHidden=true\n"));
    EXPECT_EQ(readFile(systemEntry()), "[Desktop Entry]\nExec=vellum\n") << "the system's entry is left alone";
    ASSERT_TRUE(startAtLogin.setOn(true));
    EXPECT_TRUE(startAtLogin.isOn());
}

TEST_F(XdgAutostartTest, AFolderThatCannotBeWrittenIsSaidInOneLineAndChangesNothing)
{
    // Each holds for root too, as CI runs: a config directory below a regular file, one in
    // /proc, and an entry path taken by a folder.
    writeFile(QDir(user.path()).filePath(u"file"_s), "not a folder");
    const struct {
        const char* what;
        QString configDirectory;
        bool on;
        const char* said;
    } cases[] = {
        {"below a file", QDir(user.path()).filePath(u"file/config"_s), true, "cannot make the folder"},
        {"in /proc", u"/proc/self/config"_s, true, "cannot make the folder"},
        {"the entry is a folder", user.path(), true, "app.vellum.Vellum.desktop"},
        {"the entry is a folder with contents", user.path(), false, "app.vellum.Vellum.desktop"},
    };
    ASSERT_TRUE(QDir().mkpath(QDir(user.path()).filePath(entryName + u"/inside"_s)));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        XdgAutostart startAtLogin({c.configDirectory}, u"/usr/bin/vellum"_s);
        StandardErrorCapture standardError;
        EXPECT_FALSE(startAtLogin.setOn(c.on));
        const QString said = standardError.text();
        EXPECT_TRUE(said.startsWith(QString::fromLatin1("Vellum: cannot turn %1 Start at Login: ")
                                        .arg(QLatin1String(c.on ? "on" : "off"))))
            << said.toStdString();
        EXPECT_TRUE(said.contains(QLatin1String(c.said))) << said.toStdString();
        EXPECT_EQ(said.count(u'\n'), 1) << said.toStdString();
        EXPECT_FALSE(startAtLogin.isOn());
    }
}

}  // namespace
