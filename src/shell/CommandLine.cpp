#include "CommandLine.h"

#include "ShellLogging.h"
#include "Translations.h"
#include "VellumIdentity.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>
#include <vector>

namespace {

// Options that Qt's own application objects take from the command line (-platform xcb,
// -style, -reverse…): accepted here, left to Qt, and kept out of the help.
const QStringList qtOptionsWithValue{
    QStringLiteral("platform"),
    QStringLiteral("platformpluginpath"),
    QStringLiteral("platformtheme"),
    QStringLiteral("plugin"),
    QStringLiteral("qmljsdebugger"),
    QStringLiteral("qwindowgeometry"),
    QStringLiteral("geometry"),
    QStringLiteral("qwindowicon"),
    QStringLiteral("icon"),
    QStringLiteral("qwindowtitle"),
    QStringLiteral("title"),
    QStringLiteral("display"),
    QStringLiteral("name"),
    QStringLiteral("session"),
    QStringLiteral("style"),
    QStringLiteral("stylesheet"),
};
const QStringList qtFlags{
    QStringLiteral("reverse"),
    QStringLiteral("widgetcount"),
    QStringLiteral("nograb"),
    QStringLiteral("dograb"),
    QStringLiteral("sync"),
};

// The options above as the help lists them, for --help-all.
QString qtOptionsSpelled()
{
    QStringList spelled;
    for (const QString& name : qtOptionsWithValue)
        spelled.append(QStringLiteral("-%1 <value>").arg(name));
    for (const QString& name : qtFlags)
        spelled.append(u'-' + name);
    // Wrapped as the help above is, at 79 columns.
    QString lines = QStringLiteral("  ");
    qsizetype lineStart = 0;
    for (qsizetype i = 0; i < spelled.size(); ++i) {
        const QString item = spelled[i] + (i + 1 < spelled.size() ? QStringLiteral(",") : QString());
        if (lines.size() - lineStart + 1 + item.size() > 79) {
            lines += QStringLiteral("\n  ");
            lineStart = lines.size() - 2;
        } else if (lines.size() - lineStart > 2) {
            lines += u' ';
        }
        lines += item;
    }
    return lines;
}

void print(std::FILE* stream, const QString& text)
{
    std::fputs(qUtf8Printable(text), stream);
    std::fflush(stream);
}

}  // namespace

namespace CommandLine {

Request read(const QStringList& arguments)
{
    QCommandLineParser parser;
    // Qt's own options are spelled with one dash (-platform xcb).
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(
        QCoreApplication::translate("CommandLine", "The status button and floating player panel for TIDAL."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption screenshot(QStringLiteral("screenshot"),
        //: <directory> is the option's value, named as in the next text.
        QCoreApplication::translate("CommandLine",
            "Open the panel once a track shows, save PNG pictures of it into <directory> and quit."),
        //: The value of --screenshot: a folder.
        QCoreApplication::translate("CommandLine", "directory"));
    parser.addOption(screenshot);
    for (const QString& name : qtOptionsWithValue) {
        QCommandLineOption option(name, {}, QStringLiteral("value"));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
    for (const QString& name : qtFlags) {
        QCommandLineOption option(name);
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }

    QString mistake;
    if (!parser.parse(arguments))
        mistake = parser.errorText();
    else if (!parser.positionalArguments().isEmpty())
        mistake = QCoreApplication::translate("CommandLine", "Unexpected argument '%1'.")
                      .arg(parser.positionalArguments().constFirst());
    else if (parser.isSet(screenshot) && parser.value(screenshot).isEmpty())
        mistake = QCoreApplication::translate("CommandLine", "--screenshot needs a directory.");
    if (!mistake.isEmpty()) {
        qCWarning(vellumShell).noquote() << mistake;
        print(stderr, u'\n' + parser.helpText());
        return {.exitStatus = 2};
    }
    if (parser.isSet(help)) {
        print(stdout, parser.helpText());
        return {.exitStatus = 0};
    }
    if (parser.isSet(QStringLiteral("help-all"))) {
        print(stdout,
            parser.helpText()
                + QStringLiteral("\n%1\n%2\n")
                      .arg(QCoreApplication::translate("CommandLine", "Qt's own options, passed on to Qt:"),
                          qtOptionsSpelled()));
        return {.exitStatus = 0};
    }
    if (parser.isSet(version)) {
        print(stdout,
            QStringLiteral("%1 %2\n").arg(QCoreApplication::applicationName(), QCoreApplication::applicationVersion()));
        return {.exitStatus = 0};
    }
    if (parser.isSet(screenshot))
        return {.screenshotDirectory = parser.value(screenshot)};
    return {};
}

Request readProcessArguments(int argc, char** argv)
{
    // Qt's application objects take their own options out of the array they are given;
    // this one gets a copy, so the real one later sees them all.
    std::vector<char*> arguments(argv, argv + argc);
    arguments.push_back(nullptr);
    int count = argc;
    QCoreApplication application(count, arguments.data());
    QCoreApplication::setApplicationName(VellumIdentity::applicationName);
    QCoreApplication::setApplicationVersion(QStringLiteral(VELLUM_VERSION));
    const Translations translations;  // the help in the user's language
    return read(QCoreApplication::arguments());
}

}  // namespace CommandLine
