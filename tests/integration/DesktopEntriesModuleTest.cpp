// Where the program finds its desktop-entries module, and what it does without a usable one:
// a probe program copied into a tree of the test's own (bin/ and lib/vellum/modules/, as installed)
// beside the build's module, nothing, a file that is no library, or a module of another
// build.

#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A default value, with finished false, stands for a probe that did not start, ran past its time,
// crashed or returned non-zero. Both tests assert finished before they read the texts.
struct Answers {
    bool finished = false;
    QString standardOutput;
    QStringList standardErrorLines;
};

class DesktopEntriesModuleTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_tree.isValid());
        ASSERT_TRUE(m_dataHome.isValid());
        ASSERT_TRUE(m_dataDirs.isValid());
        ASSERT_TRUE(QDir(m_tree.path()).mkpath(QStringLiteral("bin")));
        // Makes the module's folder but not the module: QFile::copy creates no folders, and each
        // test decides what goes in the module's place.
        ASSERT_TRUE(QDir().mkpath(QFileInfo(module()).path()));
        // QFile::copy carries the permissions over, so the copied probe stays executable.
        ASSERT_TRUE(QFile::copy(QStringLiteral(VELLUM_DESKTOP_ENTRIES_PROBE), probe()));
        // The window class differs from the entry's id, so an answer of "probed-class" must have
        // come out of this entry.
        ASSERT_TRUE(writeDesktopEntry(m_dataHome.path(), QStringLiteral("org.example.Probed"), QStringLiteral("Probed"),
            "Exec=true\nStartupWMClass=probed-class\n"));
    }

    QString probe() const { return m_tree.filePath(QStringLiteral("bin/desktop-entries-probe")); }
    QString module() const { return m_tree.filePath(QStringLiteral(VELLUM_DESKTOP_ENTRIES_MODULE_PLACE)); }

    // Runs the copied probe once and waits for it. The environment is the test's own with two
    // variables replaced, so the entry from SetUp is the one to be found.
    Answers ask()
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_DATA_HOME"), m_dataHome.path());
        environment.insert(QStringLiteral("XDG_DATA_DIRS"), m_dataDirs.path());  // none of the machine's entries
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(probe(), {QStringLiteral("org.example.Probed")});
        // waitForFinished is also false when the program could not start. The exit status comes
        // before the exit code because the code means nothing after a crash.
        if (!process.waitForFinished(10000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
            return {};
        // Skipping empty parts drops the piece after the last newline: "a\n" gives one line, and
        // silence gives an empty list.
        return {true, QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError()).split(u'\n', Qt::SkipEmptyParts)};
    }

    QTemporaryDir m_tree;
    QTemporaryDir m_dataHome;
    QTemporaryDir m_dataDirs;
};

TEST_F(DesktopEntriesModuleTest, TheBuildsModuleIsFoundBesideTheProgram)
{
    ASSERT_TRUE(QFile::copy(QStringLiteral(VELLUM_DESKTOP_ENTRIES_MODULE), module()));
    const Answers answers = ask();
    ASSERT_TRUE(answers.finished);
    EXPECT_EQ(answers.standardOutput,
        QStringLiteral("location: %1\nwindow class: probed-class\nlaunch: false\nopen: false\n")
            .arg(m_dataHome.filePath(QStringLiteral("applications/org.example.Probed.desktop"))));
    EXPECT_EQ(answers.standardErrorLines, QStringList());
}

TEST_F(DesktopEntriesModuleTest, WithoutAUsableModuleNothingIsFoundAndOneLineSaysWhy)
{
    // With both copied and written empty, as in "missing", nothing is put in the module's place.
    const struct {
        const char* what;
        QString copied;      // copied into the module's place, when not empty
        QByteArray written;  // else written there, when not empty
        QString said;
    } cases[] = {
        {"missing", {}, {}, QStringLiteral("is missing")},
        {"no library", {}, "[Desktop Entry]\nType=Application\nName=Not a module at all, but long enough\n",
            QStringLiteral("invalid ELF header")},
        {"another build's", QStringLiteral(VELLUM_STALE_DESKTOP_ENTRIES_MODULE), {},
            QStringLiteral("is from another build of Vellum")},
    };
    for (const auto& [what, copied, written, said] : cases) {
        SCOPED_TRACE(what);
        // QFile::copy refuses to overwrite, so the text left by the second case would make the
        // third one's copy fail. In the first round there is nothing to remove, and the false
        // result is ignored.
        QFile::remove(module());
        if (!copied.isEmpty()) {
            ASSERT_TRUE(QFile::copy(copied, module()));
        } else if (!written.isEmpty()) {
            ASSERT_TRUE(writeFile(module(), written));
        }
        const Answers answers = ask();
        ASSERT_TRUE(answers.finished);
        EXPECT_EQ(answers.standardOutput,
            QStringLiteral("location: none\nwindow class: none\nlaunch: false\nopen: false\n"));
        // One line for all four calls, naming the place it looked.
        ASSERT_EQ(answers.standardErrorLines.size(), 1) << answers.standardErrorLines.join(u'\n').toStdString();
        const QString& line = answers.standardErrorLines.front();
        EXPECT_TRUE(line.startsWith(QStringLiteral("Vellum: "))) << line.toStdString();
        EXPECT_TRUE(line.contains(module())) << line.toStdString();
        EXPECT_TRUE(line.contains(said)) << line.toStdString();
    }
}

}  // namespace
