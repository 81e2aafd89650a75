// The settings file: what each choice reads as, what Vellum writes back, and values it cannot
// take, each the default with one line.

#include "QtPrinters.h"
#include "StandardErrorCapture.h"
#include "TestFiles.h"
#include "VellumSettings.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using namespace Qt::StringLiterals;
using StatusText = VellumSettings::StatusText;
using WheelDirection = VellumSettings::WheelDirection;

// Runs VellumSettings against real files in a temporary folder: round trips through write and
// read, a write over a file that holds other keys, values that fall back to their defaults, and a
// file that must stay as it is. The helpers put bytes on disk and read them back without
// VellumSettings, so its two directions can be checked apart. Where standard error is captured,
// the capture starts only once the file is set up, so the lines counted come from the calls under
// test.
class VellumSettingsTest : public testing::Test {
protected:
    // A file of its own for each case: QSettings reads a path again only when its size or
    // time changed, which two quick writes may not do.
    QString freshPath() { return m_dir.filePath(u"vellum-%1.conf"_s.arg(++m_files)); }

    // A write that fails is recorded by EXPECT_TRUE, not ASSERT_TRUE, which cannot be used in a
    // function that returns a value; the path comes back either way.
    QString write(const QByteArray& contents)
    {
        const QString path = freshPath();
        EXPECT_TRUE(writeFile(path, contents));
        return path;
    }

    // A file that cannot be opened reads as empty, so a comparison with expected bytes fails on it
    // instead of stopping the test.
    static QByteArray contents(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    static ino_t inode(const QString& path)
    {
        // Zeroed first, so that a failed stat gives 0 besides the failure recorded below, not a
        // stray number.
        struct stat status {};
        EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &status), 0);
        return status.st_ino;
    }

    QTemporaryDir m_dir;
    // Counted up before use: the first path is vellum-1.conf, the next vellum-2.conf.
    int m_files = 0;
};

TEST_F(VellumSettingsTest, WhatIsWrittenReadsBackTheSame)
{
    // Starts from the defaults and applies one change, so a case names only what it sets and the
    // other fields keep their default values.
    const auto with = [](auto change) {
        VellumSettings settings;
        change(settings);
        return settings;
    };
    const struct {
        const char* name;
        VellumSettings settings;
    } cases[] = {
        {"defaults", {}},
        {"oneIdentity", with([](VellumSettings& s) { s.tidalIdentities = {u"org.example.Tidal"_s}; })},
        {"identitiesInOrder", with([](VellumSettings& s) {
             s.tidalIdentities = {u"zz-client"_s, u"firefox"_s, u"a.b_c-d"_s};
         })},
        {"titleOnly", with([](VellumSettings& s) { s.statusText = StatusText::titleOnly; })},
        {"iconOnly", with([](VellumSettings& s) { s.statusText = StatusText::iconOnly; })},
        {"noLookups", with([](VellumSettings& s) { s.coverLookup = false; })},
        {"notifications", with([](VellumSettings& s) { s.notifications = true; })},
        {"reversedWheel", with([](VellumSettings& s) { s.wheelDirection = WheelDirection::reversed; })},
        {"everything", with([](VellumSettings& s) {
             s = {.tidalIdentities = {u"mopidy"_s, u"chromium"_s},
                 .statusText = StatusText::iconOnly,
                 .coverLookup = false,
                 .notifications = true,
                 .wheelDirection = WheelDirection::reversed};
         })},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Into a folder that is not there yet, as on a first start.
        const QString path = m_dir.filePath(u"%1/vellum/vellum.conf"_s.arg(QString::fromLatin1(c.name)));
        // Spans both the write and the read: neither may say anything about settings Vellum wrote
        // itself.
        StandardErrorCapture errors;
        // Stops the test here, since a read of a file never written would only report a second,
        // misleading failure.
        ASSERT_TRUE(c.settings.write(path));
        EXPECT_EQ(VellumSettings::read(path), c.settings) << contents(path).toStdString();
        EXPECT_EQ(errors.text(), QString());
    }
}

TEST_F(VellumSettingsTest, AWriteKeepsTheFilesOtherKeysAndReplacesItWhole)
{
    const QString path = write("[tidal]\nidentities=my-tidal\n\n[future]\nsomething=kept\n");
    // Taken before the write, because afterwards the same path leads to the new file.
    const ino_t before = inode(path);
    // Read, changed in one field and written again, so the identity from the file has to survive
    // along with the key Vellum does not know.
    VellumSettings settings = VellumSettings::read(path);
    EXPECT_EQ(settings.tidalIdentities, QStringList{u"my-tidal"_s});
    settings.notifications = true;
    ASSERT_TRUE(settings.write(path));
    const QByteArray written = contents(path);
    EXPECT_TRUE(written.contains("something=kept")) << written.toStdString();
    EXPECT_EQ(VellumSettings::read(path), settings);
    // A new file renamed over the old: a reader never meets the old one half rewritten.
    EXPECT_NE(inode(path), before);
}

TEST_F(VellumSettingsTest, AValueVellumCannotTakeIsTheDefaultWithOneLine)
{
    const struct {
        const char* name;
        QByteArray contents;
        VellumSettings expected;
        // How many lines the read may print: 0 for values that are merely in another case or
        // padded with spaces, otherwise one for each bad value.
        int lines;
    } cases[] = {
        {"anyCaseAndSpaces",
            "[statusitem]\ntext= Title \nwheel=REVERSED\n[covers]\nonline=False\n[notifications]\ntracks=TRUE\n",
            {.statusText = StatusText::titleOnly,
                .coverLookup = false,
                .notifications = true,
                .wheelDirection = WheelDirection::reversed},
            0},
        {"unknownText", "[statusitem]\ntext=marquee\n", {}, 1},
        {"flagThatIsNoFlag", "[covers]\nonline=sometimes\n", {}, 1},
        {"numberForAFlag", "[notifications]\ntracks=1\n", {}, 1},
        {"twoBadValuesTwoLines", "[statusitem]\ntext=big\nwheel=sideways\n", {}, 2},
        {"badIdentityKeepsTheRest", "[tidal]\nidentities=ok-client, not/an/id\n", {.tidalIdentities = {u"ok-client"_s}},
            1},
        {"notText", QByteArray("[statusitem]\ntext=") + QByteArray("\xff\xfe\n"), {}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Written before the capture starts, so only what the read prints is counted.
        const QString path = write(c.contents);
        StandardErrorCapture errors;
        EXPECT_EQ(VellumSettings::read(path), c.expected);
        const QString said = errors.text();
        EXPECT_EQ(said.count(u'\n'), c.lines) << said.toStdString();
    }
}

TEST_F(VellumSettingsTest, AFileThatIsNoSettingsFileIsNotWrittenOver)
{
    // The length is given because the literal begins with a zero byte, at which a plain C string
    // would end. Nine bytes and a hundred more make 109, none of them a settings line.
    const QByteArray garbage = QByteArray("\x00\xff binary", 9) + QByteArray(100, '\x01');
    const QString path = write(garbage);
    VellumSettings settings;
    settings.notifications = true;
    StandardErrorCapture errors;
    EXPECT_FALSE(settings.write(path));
    EXPECT_EQ(errors.text().count(u'\n'), 1);
    // Compared byte for byte: a refused write may not even shorten the file.
    EXPECT_EQ(contents(path), garbage);
}

}  // namespace
