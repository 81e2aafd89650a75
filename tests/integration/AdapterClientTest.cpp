// The adapter client against a real child process: a perl stand-in for the adapter
// (tests/fixtures/adapter) that records how it was started and plays scripted output.

#include "AdapterClient.h"
#include "JsonFixture.h"
#include "ProcessProbe.h"
#include "StreamDecoder.h"
#include "TestFiles.h"
#include "Wait.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <chrono>
#include <map>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

// How one start of the fixture adapter went, as it recorded it.
struct AdapterRun {
    QString interpreter;
    QStringList arguments;
    QString descriptors;
    QString standardInput;
};

struct Delivery {
    std::string payload;
    QThread* thread;
};

class AdapterClientTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_state.isValid());
        qputenv("VELLUM_FIXTURE_STATE", m_state.path().toUtf8());
    }

    std::unique_ptr<AdapterClient> makeClient(const QString& perl = QString::fromLatin1(AdapterClient::perlPath))
    {
        auto client = AdapterClient::create(
            [this](const Payload& payload) {
                m_deliveries.add({minified(payload), QThread::currentThread()});
            },
            QStringLiteral(VELLUM_FIXTURE_ADAPTER_DIR), perl);
        EXPECT_NE(client, nullptr);
        return client;
    }

    // The script for the fixture's n-th stream start (0: every start without its own).
    void writeStream(const QString& steps, int start = 0)
    {
        const QString name = start == 0 ? QStringLiteral("stream") : QStringLiteral("stream-%1").arg(start);
        ASSERT_TRUE(writeFile(m_state.filePath(name), steps.toUtf8()));
    }

    std::map<qint64, AdapterRun> runs() const
    {
        std::map<qint64, AdapterRun> result;
        const QDir dir(m_state.filePath(QStringLiteral("runs")));
        for (const QString& name : dir.entryList({QStringLiteral("[0-9]*")}, QDir::Files)) {
            if (name.endsWith(QLatin1String(".tmp")))
                continue;
            QFile file(dir.filePath(name));
            if (!file.open(QIODevice::ReadOnly))
                continue;
            AdapterRun run;
            for (const QString& line : QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts)) {
                const QString value = line.section(u'=', 1);
                if (line.startsWith(QLatin1String("interpreter=")))
                    run.interpreter = value;
                else if (line.startsWith(QLatin1String("arg=")))
                    run.arguments << value;
                else if (line.startsWith(QLatin1String("fds=")))
                    run.descriptors = value;
                else if (line.startsWith(QLatin1String("stdin=")))
                    run.standardInput = value;
            }
            result[name.toLongLong()] = run;
        }
        return result;
    }

    std::vector<std::string> payloads() const
    {
        std::vector<std::string> result;
        for (const Delivery& d : m_deliveries.values())
            result.push_back(d.payload);
        return result;
    }

    static QString ourStandardInput() { return QFile::symLinkTarget(QStringLiteral("/proc/self/fd/0")); }

    QTemporaryDir m_state;
    Collector<Delivery> m_deliveries;
};

const QString fixtureDir = QStringLiteral(VELLUM_FIXTURE_ADAPTER_DIR);

TEST_F(AdapterClientTest, StreamStartsWithTheExactCommandLineAndDeliversOffTheMainThread)
{
    writeStream(QStringLiteral("line {\"type\":\"data\",\"payload\":{\"title\":\"A\"}}\n"
                               "line {\"type\":\"data\",\"payload\":{\"title\":\"B\"}}\n"));
    auto client = makeClient();
    client->startStream();

    ASSERT_TRUE(m_deliveries.waitForCount(2));
    EXPECT_EQ(payloads(), (std::vector<std::string>{R"({"title":"A"})", R"({"title":"B"})"}));
    for (const Delivery& d : m_deliveries.values())
        EXPECT_NE(d.thread, QCoreApplication::instance()->thread());

    const auto started = runs();
    ASSERT_EQ(started.size(), 1u);
    const AdapterRun& run = started.begin()->second;
    EXPECT_EQ(run.interpreter, QStringLiteral("/usr/bin/perl"));
    EXPECT_EQ(run.arguments,
        (QStringList{fixtureDir + "/mediaremote-adapter.pl", fixtureDir + "/MediaRemoteAdapter.framework", "stream",
            "--no-diff", "--debounce=200"}));
    EXPECT_EQ(run.descriptors, QStringLiteral("0,1,2")) << "a descriptor of ours leaked into the stream process";
    EXPECT_EQ(run.standardInput, ourStandardInput());
}

TEST_F(AdapterClientTest, CommandsStartWithTheExactCommandLines)
{
    auto client = makeClient();
    using Command = PlayerCommand;
    for (Command c : {Command::playPause, Command::next, Command::previous, Command::shuffle, Command::repeat})
        client->send(c);

    ASSERT_TRUE(waitUntil([&] { return runs().size() == 5; }));
    QStringList numbers;
    for (const auto& [pid, run] : runs()) {
        EXPECT_EQ(run.interpreter, QStringLiteral("/usr/bin/perl"));
        ASSERT_EQ(run.arguments.size(), 4)
            << run.arguments.join(u' ').toStdString() << " fds " << run.descriptors.toStdString();
        EXPECT_EQ(run.arguments.mid(0, 3),
            (QStringList{fixtureDir + "/mediaremote-adapter.pl", fixtureDir + "/MediaRemoteAdapter.framework",
                "send"}));
        numbers << run.arguments[3];
        EXPECT_EQ(run.descriptors, QStringLiteral("0,1,2")) << "a descriptor of ours leaked into a command";
        EXPECT_EQ(run.standardInput, ourStandardInput());
    }
    numbers.sort();
    EXPECT_EQ(numbers, (QStringList{"2", "4", "5", "6", "7"}));
}

TEST_F(AdapterClientTest, RestartsTwoSecondsAfterExitWithAnEmptyBuffer)
{
    // The first process leaves half a line; had the buffer survived, the second's first
    // line would complete it into a valid envelope.
    writeStream(QStringLiteral("raw {\"type\":\"data\",\"payload\":{\"title\":\"jo\nexit 0\n"), 1);
    writeStream(QStringLiteral("line ined\"}}\nline {\"type\":\"data\",\"payload\":{\"title\":\"fresh\"}}\n"), 2);
    auto client = makeClient();
    QSignalSpy started(client.get(), &AdapterClient::streamStarted);
    QSignalSpy ended(client.get(), &AdapterClient::streamEnded);
    client->startStream();

    ASSERT_TRUE(ended.wait(10'000));
    const auto endedAt = std::chrono::steady_clock::now();
    ASSERT_TRUE(waitUntil([&] { return started.size() == 2; }, 10s));
    EXPECT_GE(std::chrono::steady_clock::now() - endedAt, 1900ms);

    ASSERT_TRUE(m_deliveries.waitForCount(1));
    client.reset();  // ends the second stream; every line it printed has been read by now
    EXPECT_EQ(payloads(), std::vector<std::string>{R"({"title":"fresh"})"});
}

TEST_F(AdapterClientTest, NoRestartAfterStop)
{
    auto client = makeClient();
    QSignalSpy started(client.get(), &AdapterClient::streamStarted);
    QSignalSpy ended(client.get(), &AdapterClient::streamEnded);
    client->startStream();
    ASSERT_TRUE(waitUntil([&] { return runs().size() == 1; }));

    client->stop();
    ASSERT_TRUE(ended.wait(10'000)) << "stop() should terminate the stream process";
    EXPECT_FALSE(started.wait(AdapterClient::restartDelayMs + 1000));
    EXPECT_EQ(runs().size(), 1u);
}

TEST_F(AdapterClientTest, FailedLaunchIsLoggedOnceAndNotRetried)
{
    static Collector<QString> warnings;
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& message) { warnings.add(message); });
    auto client = makeClient(QStringLiteral("/nonexistent/perl"));
    client->startStream();

    ASSERT_TRUE(warnings.waitForCount(1));
    EXPECT_TRUE(warnings.values().front().startsWith(QLatin1String("failed to launch adapter: ")))
        << warnings.values().front().toStdString();
    EXPECT_GT(warnings.values().front().size(), int(strlen("failed to launch adapter: ")));
    EXPECT_FALSE(warnings.waitForCount(2, std::chrono::milliseconds(AdapterClient::restartDelayMs + 1000)));
    qInstallMessageHandler(previous);
}

TEST_F(AdapterClientTest, ManyCommandsLeaveNoZombieAndNoDescriptor)
{
    auto client = makeClient();
    client->send(PlayerCommand::next);  // the adapter thread is up once this has run
    ASSERT_TRUE(waitUntil([&] { return runs().size() == 1; }));
    ASSERT_TRUE(waitUntil([] { return ProcessProbe::childCount() == 0; }));
    // Counted while the first command's own may still be open: no more than this after all.
    const std::size_t descriptorsBefore = ProcessProbe::openDescriptorCount();

    // One after another, each sent once the one before has started, so that every one runs.
    constexpr int commands = 200;
    for (int i = 0; i < commands; ++i) {
        client->send(PlayerCommand::next);
        ASSERT_TRUE(waitUntil([&] { return runs().size() == std::size_t(i) + 2; })) << runs().size() << " commands ran";
    }
    EXPECT_TRUE(waitUntil([] { return ProcessProbe::zombieChildCount() == 0; }, 10s))
        << ProcessProbe::zombieChildCount() << " zombies";
    EXPECT_TRUE(waitUntil([&] { return ProcessProbe::openDescriptorCount() <= descriptorsBefore; }))
        << ProcessProbe::openDescriptorCount() << " descriptors open, " << descriptorsBefore << " before";
}

// One command process at a time, whatever comes meanwhile: a burst of one command is one
// more run, of seeks the latest, and a command that does not end is ended after
// commandTimeoutMs, so that the rest run. The stream is read all the while.
TEST_F(AdapterClientTest, CommandsRunOneAtATimeAndABurstWaitsAsOneOfEachKind)
{
    using Command = PlayerCommand;
    const QByteArray gate = QFile::encodeName(m_state.filePath(QStringLiteral("gate")));
    ASSERT_EQ(::mkfifo(gate.constData(), 0600), 0);
    writeStream(QStringLiteral("line {\"type\":\"data\",\"payload\":{\"title\":\"meanwhile\"}}\n"));
    auto client = makeClient();
    QSignalSpy started(client.get(), &AdapterClient::commandStarted);
    client->send(Command::next);
    ASSERT_TRUE(waitUntil([&] { return runs().size() == 1; }));  // waiting at the gate, which never opens
    const auto hungSince = std::chrono::steady_clock::now();
    ASSERT_EQ(::unlink(gate.constData()), 0);  // the commands after it find none

    for (int i = 0; i < 300; ++i)
        client->send(Command::playPause);
    for (int second = 1; second <= 50; ++second)
        client->seek(second, QStringLiteral("/t/1"));
    client->send(Command::repeat);
    client->startStream();
    ASSERT_TRUE(m_deliveries.waitForCount(1));
    EXPECT_EQ(runs().size(), 2u) << "a command started beside the one running";

    ASSERT_TRUE(
        waitUntil([&] { return started.size() == 4; }, 4 * std::chrono::milliseconds(AdapterClient::commandTimeoutMs)));
    EXPECT_GE(std::chrono::steady_clock::now() - hungSince,
        std::chrono::milliseconds(AdapterClient::commandTimeoutMs / 2))
        << "the commands waiting should have waited for the one running";
    QStringList commands;
    for (const QList<QVariant>& command : started) {
        commands << command.at(0).toStringList().mid(2).join(u' ');
        EXPECT_TRUE(command.at(1).toBool());
    }
    // The marker went last, so nothing is left to start.
    EXPECT_EQ(commands, (QStringList{"send 4", "send 2", "seek 50.000 /t/1", "send 7"}));
    EXPECT_TRUE(waitUntil([&] { return runs().size() == 5; }))
        << runs().size() << " runs; the stream and four commands";
}

TEST_F(AdapterClientTest, LineBeyondTheCapIsDroppedWithoutHoldingItAndTheNextArrives)
{
    constexpr std::size_t lineBytes = std::size_t(100) << 20;
    static_assert(StreamDecoder::defaultLineCap + (16u << 20) < lineBytes, "the line must outgrow what may be held");
    writeStream(
        QStringLiteral("fill %1\nline\nline {\"type\":\"data\",\"payload\":{\"title\":\"after\"}}\n").arg(lineBytes));
    auto client = makeClient();
    const std::size_t residentBefore = ProcessProbe::residentBytes();
    client->startStream();

    ASSERT_TRUE(m_deliveries.waitForCount(1, 120s));
    EXPECT_EQ(payloads(), std::vector<std::string>{R"({"title":"after"})"});
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "sanitizers keep shadow and quarantined memory resident; the size is measured in plain builds";
#endif
    const std::size_t growth = ProcessProbe::peakResidentBytes() - residentBefore;
    EXPECT_LT(growth, StreamDecoder::defaultLineCap + (16u << 20)) << growth / (1 << 20) << " MiB";
}

TEST_F(AdapterClientTest, DestroyingTheClientEndsTheStreamEvenIfItIgnoresTerminate)
{
    writeStream(QStringLiteral("ignore-term\nline {\"type\":\"data\",\"payload\":{}}\n"));
    auto client = makeClient();
    QSignalSpy started(client.get(), &AdapterClient::streamStarted);
    client->startStream();
    ASSERT_TRUE(started.wait(10'000));
    ASSERT_TRUE(m_deliveries.waitForCount(1));  // past the point where it ignores SIGTERM
    const auto pid = pid_t(started.front().front().toLongLong());
    ASSERT_TRUE(ProcessProbe::isAlive(pid));

    client.reset();
    EXPECT_FALSE(ProcessProbe::isAlive(pid));
}

TEST(AdapterClientCreationTest, FailsWhenAResourceIsMissing)
{
    QTemporaryDir root;
    const auto make = [&](const QString& name, bool script, bool framework, bool scriptIsFolder = false) {
        const QString dir = root.filePath(name);
        QDir().mkpath(dir);
        if (script) {
            if (scriptIsFolder)
                QDir().mkpath(dir + "/mediaremote-adapter.pl");
            else
                QFile(dir + "/mediaremote-adapter.pl").open(QIODevice::WriteOnly);
        }
        if (framework)
            QDir().mkpath(dir + "/MediaRemoteAdapter.framework");
        return dir;
    };
    const auto create = [](const QString& dir) { return AdapterClient::create([](const Payload&) {}, dir) != nullptr; };

    EXPECT_TRUE(create(make("complete", true, true)));
    EXPECT_TRUE(create(make("scriptIsAFolder", true, true, true)));  // existence is what counts
    EXPECT_FALSE(create(make("noScript", false, true)));
    EXPECT_FALSE(create(make("noFramework", true, false)));
    EXPECT_FALSE(create(root.filePath("missing")));
    EXPECT_FALSE(create(QString()));
}

}  // namespace
