#pragma once

// What the adapter's tests share: players published by the test process on a private
// session bus (the demo player's model, or one that only counts reads), the adapter run
// against them with the command lines Vellum uses, and the demo player program.

#include "AdapterProgram.h"
#include "DemoPlayer.h"
#include "MprisNames.h"
#include "MprisService.h"
#include "PrivateBus.h"
#include "Wait.h"

#include <QDBusConnectionInterface>
#include <QDBusVirtualObject>
#include <QHash>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace AdapterTesting {

using namespace Qt::StringLiterals;
using AdapterProgram::Stream;

inline DemoTrack track(int number, const QString& artUrl = {})
{
    return DemoTrack{u"/app/vellum/test/track/%1"_s.arg(number), u"Song %1"_s.arg(number),
        {u"Artist %1"_s.arg(number), u"Guest"_s}, u"Album %1"_s.arg(number), 180'000'000, artUrl};
}

inline std::vector<DemoTrack> tracks(int count)
{
    std::vector<DemoTrack> list;
    for (int number = 1; number <= count; ++number)
        list.push_back(track(number));
    return list;
}

inline QString title(const QJsonObject& payload)
{
    return payload.value(u"title"_s).toString();
}

inline QString bundle(const QJsonObject& payload)
{
    return payload.value(u"bundleIdentifier"_s).toString();
}

inline bool playing(const QJsonObject& payload)
{
    return payload.value(u"playing"_s).toBool();
}

// A player in name only, on a bus connection of its own: it counts the reads it is asked
// for per interface and answers them as a player that plays and tells nothing more, or holds its answers while held,
// or never answers when silent. It sends the property changes the test asks for. Its name
// can be taken over by another, and it takes it back on publish().
class CountingPlayer : public QDBusVirtualObject {
public:
    enum class Answers { always, never };

    CountingPlayer(const PrivateBus& bus, const QString& connectionName, const QString& instance, Answers answers)
        : m_connection(bus.connect(connectionName))
        , m_busName(MprisNames::busNamePrefix + instance)
        , m_answers(answers)
    {
        EXPECT_TRUE(m_connection.registerVirtualObject(MprisNames::objectPath, this));
        publish();
    }

    ~CountingPlayer() override { QDBusConnection::disconnectFromBus(m_connection.name()); }

    void publish()
    {
        EXPECT_TRUE(m_connection.interface()
                        ->registerService(m_busName, QDBusConnectionInterface::ReplaceExistingService,
                            QDBusConnectionInterface::AllowReplacement)
                        .isValid());
    }

    int reads(const QString& interface) const { return m_reads.value(interface); }

    void hold() { m_holding = true; }
    void release()
    {
        m_holding = false;
        for (const QDBusMessage& read : std::exchange(m_held, {}))
            answer(read);
    }

    void announce(const QString& interface, const QString& property)
    {
        QDBusMessage changed =
            QDBusMessage::createSignal(MprisNames::objectPath, MprisNames::propertiesInterface, u"PropertiesChanged"_s);
        changed << interface << QVariantMap{{property, QVariant::fromValue(QDBusVariant(u"changed"_s))}}
                << QStringList();
        m_connection.send(changed);
    }

    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection&) override
    {
        if (message.member() != u"GetAll"_s)
            return false;
        ++m_reads[message.arguments().value(0).toString()];
        if (m_answers == Answers::always && !m_holding)
            answer(message);
        else if (m_answers == Answers::always)
            m_held.push_back(message);
        return true;
    }

private:
    void answer(const QDBusMessage& read)
    {
        QVariantMap properties;
        if (read.arguments().value(0).toString() == MprisNames::playerInterface)
            properties.insert(u"PlaybackStatus"_s, u"Playing"_s);
        m_connection.send(read.createReply(QVariant::fromValue(properties)));
    }

    QDBusConnection m_connection;
    QString m_busName;
    Answers m_answers;
    bool m_holding = false;
    std::vector<QDBusMessage> m_held;
    QHash<QString, int> m_reads;
};

// Players on a private session bus, published by the test process itself, and the adapter
// run against them; a test suite of the adapter's derives from it.
class MprisAdapterFixture : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_bus.isRunning()); }

    void TearDown() override
    {
        for (const auto& [name, player] : m_players)
            QDBusConnection::disconnectFromBus(name);
    }

    // A player published on a bus connection of its own, as another program would be.
    DemoPlayer& addPlayer(const MprisIdentity& identity, std::vector<DemoTrack> list = tracks(3))
    {
        Published& published = m_players[identity.instance];
        published.player = std::make_unique<DemoPlayer>(std::move(list));
        published.service = std::make_unique<MprisService>(published.player.get(), identity);
        EXPECT_TRUE(published.service->publish(m_bus.connect(identity.instance)));
        return *published.player;
    }

    DemoPlayer& addPlayer(const QString& instance, const QString& desktopEntry, std::vector<DemoTrack> list = tracks(3))
    {
        return addPlayer(MprisIdentity{instance, desktopEntry, instance}, std::move(list));
    }

    void removePlayer(const QString& instance)
    {
        QDBusConnection::disconnectFromBus(instance);
        m_players.erase(instance);
    }

    // Runs `send <argument>` and waits for it to end, serving the players meanwhile.
    int send(const QString& argument) { return AdapterProgram::runOnce({u"send"_s, argument}); }
    // The same for `seek <arguments>`.
    int seek(const QStringList& arguments) { return AdapterProgram::runOnce(QStringList{u"seek"_s} + arguments); }

    PrivateBus m_bus;
    QTemporaryDir m_files;

private:
    struct Published {
        std::unique_ptr<DemoPlayer> player;
        std::unique_ptr<MprisService> service;
    };
    std::map<QString, Published> m_players;
};

// The demo player program, playing, on the test's bus.
inline void startDemoPlayer(QProcess& demo, const QString& coverDirectory)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    demo.setProcessEnvironment(environment);
    demo.setProcessChannelMode(QProcess::ForwardedChannels);
    demo.start(QStringLiteral(VELLUM_DEMO_PLAYER), {u"--hidden"_s, u"--play"_s, u"--cover-dir"_s, coverDirectory});
}

}  // namespace AdapterTesting
