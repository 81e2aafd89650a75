// The settings followed while Vellum runs: a file edited in place, replaced as editors save,
// made where there was none, or removed, is read again once; what Vellum saves itself is
// told once, not again when the file's change comes back.

#include "QtPrinters.h"
#include "SettingsFile.h"
#include "TestFiles.h"
#include "Wait.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

// Each edit makes a file of another size than the one before: QSettings reads a file again
// only when its size or time changed, and a quick second write may keep the time.
bool replaceAsAnEditorDoes(const QString& path, const QByteArray& contents)
{
    const QString saved = path + u".swp"_s;
    return writeFile(saved, contents) && ::rename(QFile::encodeName(saved), QFile::encodeName(path)) == 0;
}

TEST(SettingsFileTest, EveryWayAFileChangesIsFollowed)
{
    QTemporaryDir home;
    // Two folders down that are not there yet, as on a first start.
    const QString path = home.filePath(u"config/vellum/vellum.conf"_s);
    SettingsFile settings(path);
    QSignalSpy changed(&settings, &SettingsFile::changed);
    EXPECT_EQ(settings.settings(), VellumSettings());

    const struct {
        const char* name;
        std::function<bool()> edit;
        VellumSettings::StatusText statusText;
    } edits[] = {
        {"madeWithItsFolders", [&] { return writeFile(path, "[statusitem]\ntext=icon\n"); },
            VellumSettings::StatusText::iconOnly},
        {"writtenInPlace", [&] { return writeFile(path, "[statusitem]\ntext=title\n"); },
            VellumSettings::StatusText::titleOnly},
        {"replaced", [&] { return replaceAsAnEditorDoes(path, "[statusitem]\ntext=icon\n# saved\n"); },
            VellumSettings::StatusText::iconOnly},
        {"replacedAgain", [&] { return replaceAsAnEditorDoes(path, "[statusitem]\n text=title\n"); },
            VellumSettings::StatusText::titleOnly},
        {"removed", [&] { return QFile::remove(path); }, VellumSettings::StatusText::titleAndArtist},
        {"madeAgain", [&] { return writeFile(path, "[statusitem]\ntext=icon\n"); },
            VellumSettings::StatusText::iconOnly},
    };
    for (const auto& edit : edits) {
        SCOPED_TRACE(edit.name);
        const qsizetype before = changed.count();
        ASSERT_TRUE(edit.edit());
        ASSERT_TRUE(waitUntil([&] { return changed.count() > before; }, 5s));
        EXPECT_EQ(settings.settings().statusText, edit.statusText);
        const auto told = changed.constLast();
        EXPECT_EQ(told.at(0).value<VellumSettings>().statusText, edit.statusText);
    }
    // One change each, however many events an edit made: the last edit's is the last told.
    ASSERT_TRUE(writeFile(path, "[covers]\nonline=false\n"));
    ASSERT_TRUE(waitUntil([&] { return !settings.settings().coverLookup; }, 5s));
    EXPECT_EQ(changed.count(), std::size(edits) + 1);
}

TEST(SettingsFileTest, WhatIsSavedIsToldOnceAndReadBackByTheNextStart)
{
    QTemporaryDir home;
    const QString path = home.filePath(u"vellum/vellum.conf"_s);
    ASSERT_TRUE(writeFile(path, "[tidal]\nidentities=mopidy\n"));
    SettingsFile settings(path);
    QSignalSpy changed(&settings, &SettingsFile::changed);

    VellumSettings chosen = settings.settings();
    EXPECT_EQ(chosen.tidalIdentities, QStringList{u"mopidy"_s});
    chosen.tidalIdentities.append(u"firefox"_s);
    chosen.notifications = true;
    settings.save(chosen);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(1).value<VellumSettings>().tidalIdentities, QStringList{u"mopidy"_s});
    EXPECT_EQ(settings.settings(), chosen);
    EXPECT_EQ(SettingsFile(path).settings(), chosen);
    // The file's own change, when it comes, holds what was saved: the next change told is
    // the next edit.
    ASSERT_TRUE(
        writeFile(path, "[tidal]\nidentities=mopidy, firefox\n[notifications]\ntracks=true\n[covers]\nonline=false\n"));
    ASSERT_TRUE(waitUntil([&] { return changed.count() == 2; }, 5s));
    EXPECT_FALSE(changed.at(1).at(0).value<VellumSettings>().coverLookup);
}

}  // namespace
