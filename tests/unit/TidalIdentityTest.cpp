// TIDAL's identity table: the built-in clients, the user's additions from vellum.conf, and
// a config file that cannot be used, which is ignored with one line on standard error.

#include "QtPrinters.h"
#include "StandardErrorCapture.h"
#include "TidalIdentity.h"
#include "VellumConfig.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace Qt::StringLiterals;

TEST(TidalIdentityTest, PlayersAreTidalByDesktopEntryElseByBusName)
{
    const TidalIdentities table;
    struct Case {
        QString desktopEntry;
        QString busName;
        bool tidal;
    };
    const Case cases[] = {
        {u"com.tidal.desktop"_s, u"org.mpris.MediaPlayer2.anything"_s, true},
        {u"tidal-hifi"_s, u"org.mpris.MediaPlayer2.tidal-hifi"_s, true},
        {u"com.mastermindzh.tidal-hifi"_s, u"org.mpris.MediaPlayer2.tidal-hifi"_s, true},
        {u"io.github.nokse22.high-tide"_s, u"org.mpris.MediaPlayer2.io.github.nokse22.high-tide"_s, true},
        {{}, u"org.mpris.MediaPlayer2.tidal-hifi"_s, true},
        {{}, u"org.mpris.MediaPlayer2.tidal-hifi.instance4242"_s, true},
        {{}, u"org.mpris.MediaPlayer2.io.github.nokse22.high-tide"_s, true},
        // A desktop entry, when there is one, decides alone.
        {u"firefox"_s, u"org.mpris.MediaPlayer2.tidal-hifi"_s, false},
        {u"Tidal-Hifi"_s, u"org.mpris.MediaPlayer2.x"_s, false},
        {u"tidal-hifi.desktop"_s, u"org.mpris.MediaPlayer2.x"_s, false},
        {{}, u"org.mpris.MediaPlayer2.chromium.instance12"_s, false},
        {{}, u"org.mpris.MediaPlayer2."_s, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(table.matchesPlayer(c.desktopEntry, c.busName), c.tidal)
            << c.desktopEntry.toStdString() << " " << c.busName.toStdString();
    }
    EXPECT_EQ(table.desktopEntries(), TidalIdentities::builtIn());
}

class TidalIdentityConfigTest : public testing::Test {
protected:
    // A file of its own for each call: QSettings keeps what it read of a path, and reads it
    // again only when the file's size or time changes, which two quick writes may not do.
    QString write(const QByteArray& contents)
    {
        const QString path = m_dir.filePath(u"vellum-%1.conf"_s.arg(++m_files));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(contents);
        return path;
    }

    QTemporaryDir m_dir;
    int m_files = 0;
};

TEST_F(TidalIdentityConfigTest, TheUsersIdentitiesComeFirstAndBadOnesAreNamed)
{
    struct Case {
        const char* name;
        QByteArray contents;
        QStringList added;  // before the built-in ids
        int warnings;       // lines on standard error
    };
    const Case cases[] = {
        {"list", "[tidal]\nidentities=org.example.MyTidal, my-tidal\n", {u"org.example.MyTidal"_s, u"my-tidal"_s}, 0},
        {"one", "[tidal]\nidentities=my-tidal\n", {u"my-tidal"_s}, 0},
        {"builtInNotRepeated", "[tidal]\nidentities=tidal-hifi, my-tidal\n", {u"tidal-hifi"_s, u"my-tidal"_s}, 0},
        {"otherKeysOnly", "[other]\nidentities=x\n[tidal]\nsomething=y\n", {}, 0},
        {"empty", "", {}, 0},
        {"notDesktopIds", "[tidal]\nidentities=ok-id, ../../bin/sh, has space, \"quoted/slash\"\n", {u"ok-id"_s}, 1},
        {"oneNotADesktopId", "[tidal]\nidentities=has space, ok-id\n", {u"ok-id"_s}, 1},
        {"repeated", "[tidal]\nidentities=b, a, b, tidal-hifi, a\n", {u"b"_s, u"a"_s, u"tidal-hifi"_s}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = write(c.contents);
        StandardErrorCapture errors;
        const TidalIdentities table = TidalIdentities::fromConfig(path);
        const QString said = errors.text();
        QStringList expected = c.added;
        for (const QString& id : TidalIdentities::builtIn()) {
            if (!expected.contains(id))
                expected << id;
        }
        EXPECT_EQ(table.desktopEntries(), expected) << said.toStdString();
        EXPECT_EQ(said.count(u'\n'), c.warnings) << said.toStdString();
    }
}

// The user's ids then the built-in ones, each once where first seen, and only those that
// can name a desktop entry.
TEST(TidalIdentityTest, EachIdOnceInTheOrderFirstSeen)
{
    const QStringList builtIn = TidalIdentities::builtIn();
    const struct {
        const char* name;
        QStringList added;
        QStringList entries;
    } cases[] = {
        {"none", {}, builtIn},
        {"repeated", {u"b"_s, u"a"_s, u"b"_s, u"a"_s, u"c"_s}, QStringList{u"b"_s, u"a"_s, u"c"_s} + builtIn},
        {"a built-in one moves to where the user put it", {u"x"_s, builtIn.last(), u"y"_s},
            QStringList{u"x"_s, builtIn.last(), u"y"_s} + builtIn.mid(0, builtIn.size() - 1)},
        {"invalid ones left out", {u"a b"_s, u"ok"_s, u""_s, u".."_s, u"ok"_s, QString(256, u'a'), u"ok2"_s},
            QStringList{u"ok"_s, u"ok2"_s} + builtIn},
        {"case tells ids apart", {u"My-Tidal"_s, u"my-tidal"_s}, QStringList{u"My-Tidal"_s, u"my-tidal"_s} + builtIn},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TidalIdentities table(c.added);
        EXPECT_EQ(table.desktopEntries(), c.entries);
        for (const QString& id : c.entries)
            EXPECT_TRUE(table.contains(id)) << id.toStdString();
        EXPECT_FALSE(table.contains(u"a b"_s));
    }
}

// A list of many thousands, half of them no desktop id: the valid ones are all kept, in
// their order, and the others are told in one line that names a few.
TEST_F(TidalIdentityConfigTest, ThousandsOfBadIdsAreToldInOneLine)
{
    // Short ids, so that the list fits in a settings file's 64 KiB.
    QStringList written;
    QStringList valid;
    for (int i = 0; i < 16'378; ++i) {
        const QString id = i % 2 == 0 ? QString::number(i, 36) : u'/' + QString::number(i % 36, 36);
        written << id;
        if (i % 2 == 0)
            valid << id;
    }
    const QString path = write("[tidal]\nidentities=" + written.join(u',').toUtf8() + "\n");
    StandardErrorCapture errors;
    const TidalIdentities table = TidalIdentities::fromConfig(path);
    const QString said = errors.text();
    EXPECT_EQ(table.desktopEntries(), valid + TidalIdentities::builtIn());
    EXPECT_EQ(said.count(u'\n'), 1) << said.left(1000).toStdString();
    EXPECT_TRUE(said.startsWith(u"Vellum: ignoring 8189 identities in "_s)) << said.left(1000).toStdString();
    EXPECT_TRUE(said.contains(u"\"/1\", \"/3\", \"/5\" and 8186 more"_s)) << said.left(1000).toStdString();
}

TEST_F(TidalIdentityConfigTest, AFileThatCannotBeUsedIsIgnoredWithOneLine)
{
    struct Case {
        const char* name;
        std::function<QString()> make;
    };
    const Case cases[] = {
        {"missing", [&] { return m_dir.filePath(u"absent.conf"_s); }},
        {"aDirectory",
            [&] {
                const QString path = m_dir.filePath(u"directory.conf"_s);
                QDir().mkpath(path);
                return path;
            }},
        {"binaryGarbage",
            [&] { return write(QByteArray("\x00\xff\xfe[tidal\n\x01=\x02\n", 14) + QByteArray(4096, '\x80')); }},
        {"unclosedGroup", [&] { return write("[tidal\nidentities=my-tidal\n"); }},
        {"tooLarge", [&] { return write("[tidal]\nidentities=my-tidal\n" + QByteArray(70 * 1024, '#')); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = c.make();
        StandardErrorCapture errors;
        const TidalIdentities table = TidalIdentities::fromConfig(path);
        const QString said = errors.text();
        EXPECT_EQ(table.desktopEntries(), TidalIdentities::builtIn());
        const int expectedLines = std::string_view(c.name) == "missing" ? 0 : 1;
        EXPECT_EQ(said.count(u'\n'), expectedLines) << said.toStdString();
        if (expectedLines > 0) {
            EXPECT_TRUE(said.startsWith(u"Vellum: "_s)) << said.toStdString();
        }
    }
}

}  // namespace

// A setting with a few allowed values (the status item's wheel): the value when it is one of
// them, in any case, else the default with one line.
TEST_F(TidalIdentityConfigTest, AChoiceIsOneOfItsValuesOrTheDefault)
{
    const QStringList choices{u"automatic"_s, u"reversed"_s};
    const struct {
        const char* name;
        QByteArray contents;
        QString chosen;
        int warnings;
    } cases[] = {
        {"reversed", "[statusitem]\nwheel=reversed\n", u"reversed"_s, 0},
        {"anyCase", "[statusitem]\nwheel= Reversed \n", u"reversed"_s, 0},
        {"automatic", "[statusitem]\nwheel=automatic\n", u"automatic"_s, 0},
        {"unset", "[tidal]\nidentities=my-tidal\n", u"automatic"_s, 0},
        {"unknownValue", "[statusitem]\nwheel=sideways\n", u"automatic"_s, 1},
        {"notText", QByteArray("[statusitem]\nwheel=") + QByteArray("\xff\xfe\n"), u"automatic"_s, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = write(c.contents);
        StandardErrorCapture errors;
        EXPECT_EQ(VellumConfig::choice(VellumConfig::read(path), u"statusitem/wheel"_s, choices, path), c.chosen);
        EXPECT_EQ(errors.text().count(u'\n'), c.warnings) << errors.text().toStdString();
    }
}
