/*
 * Runs the preview program as a separate process and judges it from outside, by its exit code, the
 * JSON it prints and the PNG it writes. Each test writes its payloads as files in a temporary
 * directory of its own, passes their paths on the command line through one helper, and reads the
 * result back. The exit code is checked before the output is parsed, so a refused run is reported
 * as such and not as missing JSON keys.
 */
#include "PlayerView.h"
#include "QtPrinters.h"
#include "TestFiles.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The default of -1 stands for a run that gave no exit code; no test expects it, so such a run
// fails even where a refusal is wanted.
struct Outcome {
    int exitCode = -1;
    QByteArray output;
};

Outcome preview(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral(VELLUM_PREVIEW), arguments);
    // False on a timeout of 30 seconds and also when the program could not be started. Leaving the
    // scope kills a process that is still running.
    if (!process.waitForFinished(30'000))
        return {};
    return {process.exitCode(), process.readAllStandardOutput()};
}

class PreviewTool : public ::testing::Test {
protected:
    QString payload(const QByteArray& json)
    {
        // The counter goes up first, giving payload-1.json, payload-2.json and so on, so a test
        // can hold several payloads without one overwriting another.
        const QString path = directory.filePath(QStringLiteral("payload-%1.json").arg(++files));
        EXPECT_TRUE(writeFile(path, json));
        return path;
    }

    QTemporaryDir directory;
    int files = 0;
};

TEST_F(PreviewTool, DescribesAPlayingTrackAtAFixedMoment)
{
    const QString path = payload(R"({"bundleIdentifier":"com.tidal.desktop","title":"Song","artist":"Band",
        "album":"Record","duration":225.4,"elapsedTime":10,"playbackRate":1,"playing":true,
        "timestamp":"2026-01-01T00:00:00Z"})");
    // 1767225660 is 60 seconds after the payload's timestamp in Unix time. Fixing it keeps the
    // elapsed time independent of the clock: 10 + 60 = 70 seconds, and 70 / 225.4 is about 0.31 of
    // the bar.
    const Outcome run =
        preview({QStringLiteral("--describe"), QStringLiteral("--now"), QStringLiteral("1767225660"), path});
    ASSERT_EQ(run.exitCode, 0);
    const QJsonObject description = QJsonDocument::fromJson(run.output).object();
    EXPECT_EQ(description["block"].toString(), u"track");
    EXPECT_EQ(description["title"].toArray(), QJsonArray{"Song"});
    EXPECT_EQ(description["artist"].toString(), u"Band");
    const QJsonObject progress = description["progress"].toObject();
    EXPECT_EQ(progress["elapsed"].toString(), u"1:10");  // 10 s plus the minute since the sample
    EXPECT_EQ(progress["total"].toString(), u"3:45");
    EXPECT_DOUBLE_EQ(progress["fraction"].toDouble(), 70 / 225.4);
    const QJsonArray buttons = description["buttons"].toArray();
    // Stops the test here on another count, since the checks below pick buttons by position.
    ASSERT_EQ(buttons.size(), 6);
    EXPECT_EQ(buttons[0].toObject()["accessibleName"].toString(), u"Open TIDAL");
    EXPECT_EQ(buttons[3].toObject()["symbol"].toString(), u"pause.fill");
    EXPECT_EQ(buttons[3].toObject()["frame"].toArray(), (QJsonArray{164, 314, 44, 44}));
    EXPECT_FALSE(run.output.contains("Record"));  // the album is shown nowhere
}

// The payload's own keys give the settings shown and whether the bar seeks.
TEST_F(PreviewTool, DescribesThePlayersSettingsAndSeeking)
{
    struct Case {
        // Spliced in before the closing brace, so a non-empty value must begin with a comma.
        QByteArray keys;
        const char* shuffle;
        const char* repeatSymbol;
        const char* repeat;
        bool seekable;
    };
    // An absent key reads as "unknown", or as not seekable. Repeating all keeps the plain symbol
    // and differs in state alone; only "one" changes both.
    const Case cases[] = {
        {"", "unknown", "repeat", "unknown", false},
        {R"(,"shuffle":false,"repeat":"off","canSeek":true)", "off", "repeat", "off", true},
        {R"(,"shuffle":true,"repeat":"all","canSeek":false)", "on", "repeat", "on", false},
        {R"(,"repeat":"one","canSeek":true)", "unknown", "repeat.1", "one", true},
    };
    for (const Case& c : cases) {
        const Outcome run = preview({QStringLiteral("--describe"),
            payload(R"({"title":"Song","duration":200,"elapsedTime":50)" + c.keys + "}")});
        ASSERT_EQ(run.exitCode, 0) << c.keys.constData();
        const QJsonObject description = QJsonDocument::fromJson(run.output).object();
        const QJsonArray buttons = description["buttons"].toArray();
        EXPECT_EQ(buttons[1].toObject()["state"].toString(), QString::fromUtf8(c.shuffle)) << c.keys.constData();
        EXPECT_EQ(buttons[5].toObject()["symbol"].toString(), QString::fromUtf8(c.repeatSymbol)) << c.keys.constData();
        EXPECT_EQ(buttons[5].toObject()["state"].toString(), QString::fromUtf8(c.repeat)) << c.keys.constData();
        EXPECT_EQ(description["progress"].toObject()["seekable"].toBool(), c.seekable) << c.keys.constData();
    }
}

TEST_F(PreviewTool, RendersTheIdlePanelAtTwiceTheScale)
{
    const QString png = directory.filePath(QStringLiteral("idle.png"));
    const Outcome run = preview({QStringLiteral("--output"), png, QStringLiteral("--scale"), QStringLiteral("2"),
        QStringLiteral("--describe"), payload("{}")});
    ASSERT_EQ(run.exitCode, 0);
    EXPECT_EQ(QJsonDocument::fromJson(run.output).object()["block"].toString(), u"idle");
    // A PNG that was not written loads as a null image of size 0 by 0, which the size check
    // catches.
    const QImage image(png);
    EXPECT_EQ(image.size(), QSize(PlayerView::side, PlayerView::side) * 2);
    EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);
    EXPECT_EQ(image.pixelColor(PlayerView::side, PlayerView::side).alpha(), 255);  // the middle
}

TEST_F(PreviewTool, RefusesWhatItCannotShow)
{
    const QString good = payload("{}");
    // 2 is for a command line that can't be used, 1 for a file that can't be read as needed. Scale
    // 3 is refused although 2 works above.
    const std::vector<std::pair<QStringList, int>> cases{
        {{good}, 2},                          // nothing asked for
        {{QStringLiteral("--describe")}, 2},  // no payload
        {{QStringLiteral("--scale"), QStringLiteral("3"), QStringLiteral("--describe"), good}, 2},
        {{QStringLiteral("--describe"), payload("[1, 2]")}, 1},        // not an object
        {{QStringLiteral("--describe"), payload("{\"title\": ")}, 1},  // cut short
        {{QStringLiteral("--describe"), directory.filePath(QStringLiteral("none.json"))}, 1},
        {{QStringLiteral("--describe"), good, good}, 1},  // the "image" is JSON
    };
    for (const auto& [arguments, exitCode] : cases)
        EXPECT_EQ(preview(arguments).exitCode, exitCode) << arguments.join(u' ').toStdString();
}

}  // namespace
