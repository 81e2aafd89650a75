// The programs as built, started in a language of the environment's choosing: each finds
// its translation in its own resources, with no files beside it.

#include "QtPrinters.h"
#include "TestFiles.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLibraryInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using ::testing::IsSupersetOf;

namespace {

// The environment of a user whose desktop speaks `lang` (LANG's form, e.g. "de_DE.UTF-8"),
// with the languages they read in order in `languages` (LANGUAGE's form) when given. The
// glibc locale need not be installed: Qt reads the variables itself.
QProcessEnvironment speaking(const QString& lang, const QString& languages = {})
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const QString& name : {QStringLiteral("LC_ALL"), QStringLiteral("LC_MESSAGES"), QStringLiteral("LANGUAGE")})
        environment.remove(name);
    environment.insert(QStringLiteral("LANG"), lang);
    if (!languages.isEmpty())
        environment.insert(QStringLiteral("LANGUAGE"), languages);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return environment;
}

// What the program printed on standard output; its standard error (Qt's word on a locale
// the system lacks) is left aside.
QByteArray run(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    if (!process.waitForFinished(30'000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return {};
    return process.readAllStandardOutput();
}

std::vector<QString> texts(const QJsonArray& array, const QString& key = {})
{
    std::vector<QString> list;
    for (const QJsonValue& value : array)
        list.push_back(key.isEmpty() ? value.toString() : value[key].toString());
    return list;
}

struct EnvironmentCase {
    const char* lang;
    const char* languages;
    const char* heading;
    const char* quit;
};

// vellum-preview describes the idle panel in the first of the user's languages Vellum
// speaks; its JSON keys and symbols stay as they are.
TEST(TranslatedPrograms, ThePreviewDescribesThePanelInTheUsersLanguage)
{
    QTemporaryDir directory;
    const QString payload = directory.filePath(QStringLiteral("idle.json"));
    ASSERT_TRUE(writeFile(payload, "{}"));

    const EnvironmentCase cases[] = {
        {"de_DE.UTF-8", "", "Keine Wiedergabe", "Vellum beenden"},
        {"fr_FR.UTF-8", "", "Aucune lecture en cours", "Quitter Vellum"},
        {"de_DE.UTF-8", "en_GB:de", "Nothing playing", "Quit Vellum"},           // English read first
        {"de_DE.UTF-8", "pt_BR:es", "No se reproduce nada", "Salir de Vellum"},  // no Portuguese yet
    };
    for (const EnvironmentCase& c : cases) {
        SCOPED_TRACE(std::string(c.lang) + " " + c.languages);
        const QByteArray output = run(QStringLiteral(VELLUM_PREVIEW), {QStringLiteral("--describe"), payload},
            speaking(QString::fromUtf8(c.lang), QString::fromUtf8(c.languages)));
        const QJsonObject description = QJsonDocument::fromJson(output).object();
        ASSERT_EQ(description["block"].toString(), u"idle") << output.toStdString();
        EXPECT_EQ(texts(description["heading"].toArray()), std::vector{QString::fromUtf8(c.heading)});
        EXPECT_THAT(texts(description["contextMenu"].toArray()), ::testing::Contains(QString::fromUtf8(c.quit)));
    }

    const QByteArray german = run(QStringLiteral(VELLUM_PREVIEW), {QStringLiteral("--describe"), payload},
        speaking(QStringLiteral("de_DE.UTF-8")));
    const QJsonObject description = QJsonDocument::fromJson(german).object();
    EXPECT_EQ(texts(description["hint"].toArray()), std::vector{QStringLiteral("Einen Titel in TIDAL starten")});
    EXPECT_THAT(texts(description["contextMenu"].toArray()),
        IsSupersetOf(
            {QStringLiteral("Player anzeigen"), QStringLiteral("TIDAL öffnen"), QStringLiteral("Vellum beenden")}));
    const QJsonArray buttons = description["buttons"].toArray();
    EXPECT_EQ(texts(buttons, QStringLiteral("accessibleName")),
        (std::vector<QString>{QStringLiteral("TIDAL öffnen"), QStringLiteral("Zufallswiedergabe"),
            QStringLiteral("Vorheriger Titel"), QStringLiteral("Abspielen"), QStringLiteral("Nächster Titel"),
            QStringLiteral("Wiederholen")}));
    EXPECT_EQ(texts(buttons, QStringLiteral("symbol"))[3], u"play.fill");
}

// vellum's help is translated before the command line is read: its own texts, and Qt's
// where the system has Qt's translations.
TEST(TranslatedPrograms, VellumsHelpIsInTheUsersLanguage)
{
    const QString help = QString::fromUtf8(
        run(QStringLiteral(VELLUM_PROGRAM), {QStringLiteral("--help")}, speaking(QStringLiteral("de_DE.UTF-8"))));
    EXPECT_TRUE(help.contains(u"Die Statusschaltfläche und das schwebende Player-Fenster für TIDAL."))
        << help.toStdString();
    EXPECT_TRUE(help.contains(u"--screenshot <Ordner>")) << help.toStdString();
    if (QDir(QLibraryInfo::path(QLibraryInfo::TranslationsPath)).exists(QStringLiteral("qtbase_de.qm"))) {
        EXPECT_FALSE(help.contains(u"Displays help")) << help.toStdString();
    }
}

}  // namespace
