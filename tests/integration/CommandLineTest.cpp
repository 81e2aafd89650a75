// vellum's command line, answered by the real program on a machine without a display.

#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

namespace {

struct Answer {
    int exitStatus = -1;
    QString standardOutput;
    QString standardError;
};

// No display of any kind, so an answer that needed one would fail here.
Answer runVellum(const QStringList& arguments)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "LANGUAGE", "LC_ALL", "LC_MESSAGES"})
        environment.remove(QString::fromLatin1(name));
    environment.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(VELLUM_PROGRAM), arguments);
    if (!process.waitForFinished(10000) || process.exitStatus() != QProcess::NormalExit)
        return {};
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
        QString::fromUtf8(process.readAllStandardError())};
}

TEST(CommandLineTest, VersionAndHelpAreAnsweredWithoutADisplay)
{
    const Answer version = runVellum({QStringLiteral("--version")});
    EXPECT_EQ(version.exitStatus, 0);
    EXPECT_EQ(version.standardOutput, QStringLiteral("Vellum " VELLUM_VERSION "\n"));

    for (const QString& option : {QStringLiteral("--help"), QStringLiteral("-h")}) {
        const Answer help = runVellum({option});
        EXPECT_EQ(help.exitStatus, 0) << option.toStdString();
        EXPECT_TRUE(help.standardOutput.startsWith(QStringLiteral("Usage: "))) << help.standardOutput.toStdString();
        EXPECT_TRUE(help.standardOutput.contains(QStringLiteral("--screenshot <directory>")));
        EXPECT_TRUE(help.standardOutput.contains(QStringLiteral("--version")));
        EXPECT_TRUE(help.standardError.isEmpty()) << help.standardError.toStdString();
    }
    // Qt's own options stay Qt's: accepted, and the answer is the same.
    EXPECT_EQ(runVellum({QStringLiteral("-platform"), QStringLiteral("offscreen"), QStringLiteral("--version")})
                  .standardOutput,
        version.standardOutput);
}

TEST(CommandLineTest, MistakesLeaveWithStatusTwoAndTheUsage)
{
    const struct {
        QStringList arguments;
        const char* said;
    } mistakes[] = {
        {{QStringLiteral("--bogus")}, "Unknown option 'bogus'."},
        {{QStringLiteral("--screenshot")}, "Missing value after '--screenshot'."},
        {{QStringLiteral("--screenshot=")}, "--screenshot needs a directory."},
        {{QStringLiteral("stray")}, "Unexpected argument 'stray'."},
        {{QStringLiteral("--version"), QStringLiteral("--bogus")}, "Unknown option 'bogus'."},
    };
    for (const auto& mistake : mistakes) {
        SCOPED_TRACE(mistake.arguments.join(u' ').toStdString());
        const Answer answer = runVellum(mistake.arguments);
        EXPECT_EQ(answer.exitStatus, 2);
        EXPECT_TRUE(answer.standardOutput.isEmpty());
        EXPECT_TRUE(answer.standardError.startsWith(QStringLiteral("Vellum: ") + QString::fromUtf8(mistake.said)))
            << answer.standardError.toStdString();
        EXPECT_TRUE(answer.standardError.contains(QStringLiteral("Usage: ")));
    }
}

}  // namespace
