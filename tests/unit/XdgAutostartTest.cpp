// Start at login through the XDG autostart folder: the entry written, the user's entry over
// the system's, links at the entry's place left alone, and folders that cannot be written,
// said in one line each.

#include "QtPrinters.h"
#include "StandardErrorCapture.h"
#include "TestFiles.h"
#include "XdgAutostart.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace Qt::StringLiterals;

// Lays out config directories in temporary folders, lets XdgAutostart read, write and remove the
// entry there, and compares its answers with what then lies on disk. It is given a list of config
// directories and the program's path; the first directory is the user's, where changes are made,
// and the system's comes after it and is only read. The tests go from the plain round trip over
// quoting and precedence to links and folders in the way. A change it refuses shows as false from
// setOn, with a line on standard error that tells why.
const QString entryName = u"autostart/app.vellum.Vellum.desktop"_s;

// Gives nothing both for an empty file and for one that cannot be opened, so where an entry must
// be gone the tests ask whether it exists instead.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Both folders start out empty for each test, so no entry is found until the test writes one.
class XdgAutostartTest : public ::testing::Test {
protected:
    QString userEntry() const { return QDir(user.path()).filePath(entryName); }
    QString systemEntry() const { return QDir(system.path()).filePath(entryName); }
    // A new object at each call, with the user's directory first: the order decides which entry
    // wins and where a change is written.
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
    // The text is also spelled out here, because the comparison above would hold for whatever
    // entryFor returned.
    EXPECT_EQ(XdgAutostart::entryFor(u"/usr/bin/vellum"_s),
        "[Desktop Entry]\nType=Application\nName=Vellum\nExec=/usr/bin/vellum\nTryExec=/usr/bin/vellum\n"
        "Icon=vellum-symbolic\nTerminal=false\nX-GNOME-Autostart-enabled=true\n");
    ASSERT_TRUE(startAtLogin.setOn(true)) << "again: the same entry";

    ASSERT_TRUE(startAtLogin.setOn(false));
    // With no system entry underneath, off means no file at all. Where there is one, a hidden
    // entry has to stay instead, as a later test shows.
    EXPECT_FALSE(QFile::exists(userEntry()));
    EXPECT_FALSE(startAtLogin.isOn());
    EXPECT_TRUE(startAtLogin.setOn(false)) << "already off";
}

TEST_F(XdgAutostartTest, ProgramPathsAreQuotedAndEscapedAsDesktopsReadExec)
{
    // Two layers of escaping: execArgument quotes the path as an argument, then entryFor escapes
    // the result as a value in the file. The one backslash in /opt/a\b becomes two in the argument
    // and four in the file. A percent sign is doubled, since Exec would otherwise read a field
    // code, and needs no quotes by itself.
    const struct {
        QString program;
        QString argument;     // as Exec's argument, before the value's own escaping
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
        // The line breaks on both sides make it the whole line. Without the first, the end of the
        // TryExec line could match as well.
        EXPECT_TRUE(XdgAutostart::entryFor(c.program).contains("\n" + c.execLine + "\n"))
            << XdgAutostart::entryFor(c.program).toStdString();
        ASSERT_TRUE(writeFile(userEntry(), XdgAutostart::entryFor(c.program)));
        // Reading must undo both layers to find the same path. Only the user's directory is given,
        // so no other entry can answer.
        EXPECT_TRUE(XdgAutostart({user.path()}, c.program).isOn()) << "read back as this program's";
    }
}

TEST_F(XdgAutostartTest, TheUsersEntryDecidesOverTheSystemsAndOffHidesTheSystems)
{
    // The program is /usr/bin/vellum throughout, yet an entry that runs plain "vellum", with or
    // without arguments, counts as its own. An entry of the user's decides even when it starts
    // something else, and Exec and Hidden count only in the [Desktop Entry] group.
    const struct {
        const char* what;
        QByteArray systemEntry;  // empty: none
        QByteArray userEntry;    // empty: none
        bool on;
    } cases[] = {
        {"a system entry", "[Desktop Entry]\nExec=vellum\n", "", true},
        {"a system entry with arguments", "[Desktop Entry]\nExec=vellum --quiet\n", "", true},
        {"a system entry for another program", "[Desktop Entry]\nExec=/usr/bin/other\n", "", false},
        {"the user's entry for another program over the system's", "[Desktop Entry]\nExec=vellum\n",
            "[Desktop Entry]\nExec=/usr/bin/other\n", false},
        {"the user's entry without Exec", "", "[Desktop Entry]\nType=Application\n", false},
        {"Exec in another group", "", "[Desktop Entry]\nType=Application\n[Desktop Action x]\nExec=vellum\n", false},
        {"a system entry switched off for GNOME", "[Desktop Entry]\nX-GNOME-Autostart-enabled=false\n", "", false},
        {"the user's hidden entry over the system's", "[Desktop Entry]\nExec=vellum\n",
            "[Desktop Entry]\nHidden=true\n", false},
        {"Hidden in another group", "", "[Desktop Entry]\nExec=vellum\n[Desktop Action x]\nHidden=true\n", true},
        {"Hidden = true, spaced", "", "[Desktop Entry]\nHidden = true\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share the fixture's folders, so what the last one left has to go first. The
        // result is not checked: there may be nothing to remove.
        QFile::remove(userEntry());
        QFile::remove(systemEntry());
        if (!c.systemEntry.isEmpty()) {
            ASSERT_TRUE(writeFile(systemEntry(), c.systemEntry));
        }
        if (!c.userEntry.isEmpty()) {
            ASSERT_TRUE(writeFile(userEntry(), c.userEntry));
        }
        EXPECT_EQ(autostart().isOn(), c.on);
    }

    // Turning off while the system's entry would start Vellum leaves a hidden entry of the user's.
    QFile::remove(userEntry());
    ASSERT_TRUE(writeFile(systemEntry(), "[Desktop Entry]\nExec=vellum\n"));
    XdgAutostart startAtLogin = autostart();
    // Removing the user's file would not be enough here, as the system's entry would count again;
    // off has to be written down as an entry that hides it.
    ASSERT_TRUE(startAtLogin.setOn(false));
    EXPECT_FALSE(startAtLogin.isOn());
    EXPECT_TRUE(readFile(userEntry()).contains("\nHidden=true\n"));
    EXPECT_EQ(readFile(systemEntry()), "[Desktop Entry]\nExec=vellum\n") << "the system's entry is left alone";
    // Turning on has to replace the hidden entry just written, or the user's own file would go on
    // hiding Vellum.
    ASSERT_TRUE(startAtLogin.setOn(true));
    EXPECT_TRUE(startAtLogin.isOn());
}

// Each layout at the entry's place in a config directory of its own, with what a link
// there points at in a folder outside; the state read, then turning on or off.
TEST_F(XdgAutostartTest, TheEntryIsReadWrittenAndRemovedOnlyAsARegularFileOfItsOwn)
{
    // Serves both as contents put in place and as what turning on must leave behind. Behind a link
    // even these bytes read as off, since the state is not taken from the far end.
    const QByteArray vellumEntry = XdgAutostart::entryFor(u"/usr/bin/vellum"_s);
    enum class Layout { file, linkToFile, danglingLink, folder, linkToFolder };
    const struct {
        const char* what;
        Layout layout;
        QByteArray contents;  // of the file there, or of the one the link points at
        bool on;
        bool changes;  // turning on and off take effect; otherwise everything is left as it was
    } cases[] = {
        {"Vellum's entry", Layout::file, vellumEntry, true, true},
        {"another program's entry", Layout::file, "[Desktop Entry]\nExec=/usr/bin/other\n", false, true},
        {"a link to Vellum's entry outside", Layout::linkToFile, vellumEntry, false, false},
        {"a link to a file of the user's outside", Layout::linkToFile, "notes\n", false, false},
        {"a dangling link", Layout::danglingLink, {}, false, false},
        {"a folder", Layout::folder, {}, false, false},
        {"a link to a folder outside", Layout::linkToFolder, {}, false, false},
    };
    for (const auto& c : cases) {
        // Each direction gets folders of its own, as the first run may have changed what the
        // second starts from.
        for (const bool turningOn : {true, false}) {
            SCOPED_TRACE(testing::Message() << c.what << (turningOn ? ", turning on" : ", turning off"));
            QTemporaryDir config;
            QTemporaryDir outside;
            const QString entry = QDir(config.path()).filePath(entryName);
            const QString target = outside.filePath(u"target"_s);
            // Neither making a link nor writing through one creates the autostart folder, so it is
            // made beforehand for every layout.
            ASSERT_TRUE(QDir().mkpath(QFileInfo(entry).path()));
            switch (c.layout) {
            case Layout::file: ASSERT_TRUE(writeFile(entry, c.contents)); break;
            // Writes the target and falls through to make the link. The dangling layout enters at
            // the link, so its target is never there.
            case Layout::linkToFile: ASSERT_TRUE(writeFile(target, c.contents)); [[fallthrough]];
            case Layout::danglingLink: ASSERT_TRUE(QFile::link(target, entry)); break;
            case Layout::folder: ASSERT_TRUE(QDir().mkpath(entry)); break;
            case Layout::linkToFolder: ASSERT_TRUE(QDir().mkpath(target) && QFile::link(target, entry)); break;
            }

            XdgAutostart startAtLogin({config.path()}, u"/usr/bin/vellum"_s);
            // Covers both questions about the state as well as the change. One line is allowed for
            // the three calls together, so asking may not add its own.
            StandardErrorCapture standardError;
            EXPECT_EQ(startAtLogin.isOn(), c.on);
            EXPECT_EQ(startAtLogin.setOn(turningOn), c.changes);
            // On afterwards only where the change took effect and was to turn on; a layout that is
            // refused reads as off before and after.
            EXPECT_EQ(startAtLogin.isOn(), c.changes && turningOn);
            const QString said = standardError.text();

            // Made after the change, because a QFileInfo may remember what it saw earlier.
            const QFileInfo entryNow(entry);
            if (c.changes) {
                EXPECT_TRUE(said.isEmpty()) << said.toStdString();
                EXPECT_EQ(entryNow.exists(), turningOn);
                // exists() follows links, so the line above would also hold for a link to a file;
                // this one rules that out.
                EXPECT_FALSE(entryNow.isSymLink());
                if (turningOn) {
                    EXPECT_EQ(readFile(entry), vellumEntry);
                }
            } else {
                EXPECT_EQ(said.count(u'\n'), 1) << said.toStdString();
                // The line has to name the full path of the entry, so the user can find what is in
                // the way.
                EXPECT_TRUE(said.contains(entry + u" is "_s) && said.contains(u"leaves alone"_s)) << said.toStdString();
                const bool link = c.layout != Layout::folder;
                EXPECT_EQ(entryNow.isSymLink(), link) << "the link is left in place";
                if (link) {
                    // Still pointing where the test made it point, not merely some link of the
                    // same name.
                    EXPECT_EQ(entryNow.symLinkTarget(), target);
                } else {
                    EXPECT_TRUE(entryNow.isDir());
                }
            }
            // Outside, only what the test put there, as it put it.
            switch (c.layout) {
            case Layout::linkToFile: EXPECT_EQ(readFile(target), c.contents) << "the link's target untouched"; break;
            case Layout::linkToFolder: EXPECT_TRUE(QDir(target).isEmpty()); break;
            default:
                // exists() is false for a link that leads nowhere, so links are asked about
                // separately.
                EXPECT_FALSE(QFileInfo(target).exists() || QFileInfo(target).isSymLink()) << "nothing made outside";
            }
            // No file left half-written beside the entry.
            const QDir::Filters everything = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
            // Just the entry if something is at its place, otherwise an empty folder. A link
            // counts even when its target is missing.
            EXPECT_EQ(QDir(QFileInfo(entry).path()).entryList(everything),
                entryNow.exists() || entryNow.isSymLink() ? QStringList{entryNow.fileName()} : QStringList{});
        }
    }
}

TEST_F(XdgAutostartTest, AnAutostartFolderThatIsALinkIsFollowed)
{
    // As dotfile managers keep it: the folder in a repository, linked into the config directory.
    const QString linked = QDir(system.path()).filePath(u"dotfiles/autostart"_s);
    ASSERT_TRUE(QDir().mkpath(linked));
    ASSERT_TRUE(QFile::link(linked, QDir(user.path()).filePath(u"autostart"_s)));
    XdgAutostart startAtLogin({user.path()}, u"/usr/bin/vellum"_s);
    ASSERT_TRUE(startAtLogin.setOn(true));
    EXPECT_TRUE(startAtLogin.isOn());
    // Read by way of the real folder, which shows that the entry arrived at the far end and did
    // not replace the link.
    EXPECT_EQ(readFile(QDir(linked).filePath(u"app.vellum.Vellum.desktop"_s)),
        XdgAutostart::entryFor(u"/usr/bin/vellum"_s));
    ASSERT_TRUE(startAtLogin.setOn(false));
    // Removed at the far end too, with the folder itself kept.
    EXPECT_TRUE(QDir(linked).isEmpty());
    EXPECT_TRUE(QFileInfo(QDir(user.path()).filePath(u"autostart"_s)).isSymLink()) << "the folder's link stays";

    // Linked to a folder that is not there: nothing is made at the far end.
    const QString gone = QDir(system.path()).filePath(u"gone"_s);
    QTemporaryDir dangling;
    // A symbolic link can be made without its target, so this succeeds although the folder does
    // not exist.
    ASSERT_TRUE(QFile::link(gone, dangling.filePath(u"autostart"_s)));
    XdgAutostart nowhere({dangling.path()}, u"/usr/bin/vellum"_s);
    StandardErrorCapture standardError;
    // Differs from a missing autostart folder, which is made when needed: here the name is taken
    // by a link, and following it would create something in a place of someone else's.
    EXPECT_FALSE(nowhere.setOn(true));
    EXPECT_TRUE(standardError.text().contains(u"cannot make the folder"_s));
    EXPECT_FALSE(QFileInfo::exists(gone));
}

TEST_F(XdgAutostartTest, AFolderThatCannotBeWrittenIsSaidInOneLineAndChangesNothing)
{
    // Each holds for root too, as CI runs: a config directory below a regular file, one in
    // /proc, and an entry path taken by a folder.
    ASSERT_TRUE(writeFile(QDir(user.path()).filePath(u"file"_s), "not a folder"));
    const struct {
        const char* what;
        QString configDirectory;
        bool on;
        // The part of the line that gives the reason: the folder that could not be made, or the
        // name of the entry that is in the way.
        const char* said;
    } cases[] = {
        {"below a file", QDir(user.path()).filePath(u"file/config"_s), true, "cannot make the folder"},
        {"in /proc", u"/proc/self/config"_s, true, "cannot make the folder"},
        {"the entry is a folder", user.path(), true, "app.vellum.Vellum.desktop"},
        {"the entry is a folder with contents", user.path(), false, "app.vellum.Vellum.desktop"},
    };
    // Makes the entry's own path a folder and puts another inside it, so it is not empty. The last
    // two cases use this same folder, which has to survive the first of them for the second to
    // mean anything.
    ASSERT_TRUE(QDir().mkpath(QDir(user.path()).filePath(entryName + u"/inside"_s)));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        XdgAutostart startAtLogin({c.configDirectory}, u"/usr/bin/vellum"_s);
        StandardErrorCapture standardError;
        EXPECT_FALSE(startAtLogin.setOn(c.on));
        const QString said = standardError.text();
        // The opening names the direction that failed, so a case that turns off may not be
        // reported as turning on.
        EXPECT_TRUE(said.startsWith(
            QString::fromLatin1("Vellum: cannot turn %1 Start at Login: ").arg(QLatin1String(c.on ? "on" : "off"))))
            << said.toStdString();
        EXPECT_TRUE(said.contains(QLatin1String(c.said))) << said.toStdString();
        EXPECT_EQ(said.count(u'\n'), 1) << said.toStdString();
        // Asked after the text was taken, so it checks the state alone: a failed change never
        // reads as on, even where turning on was asked for.
        EXPECT_FALSE(startAtLogin.isOn());
    }
}

}  // namespace
