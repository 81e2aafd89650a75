#include "TidalControl.h"

#include "FakeDesktop.h"
#include "QtPrinters.h"
#include "TidalIdentity.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Qt::StringLiterals;

using Command = PlayerCommand;
using Readiness = TidalRemote::Readiness;

const Readiness readinesses[] = {Readiness::ready, Readiness::needsConsent, Readiness::unavailable};
const Command commands[] = {Command::playPause, Command::next, Command::previous, Command::shuffle, Command::repeat};

const char* nameOf(Readiness readiness)
{
    switch (readiness) {
    case Readiness::ready: return "ready";
    case Readiness::needsConsent: return "needsConsent";
    case Readiness::unavailable: return "unavailable";
    }
    return "?";
}

std::string describe(const std::vector<Readiness>& order)
{
    std::string out = "[";
    for (const Readiness readiness : order)
        out += std::string(out.size() > 1 ? ", " : "") + nameOf(readiness);
    return out + "]";
}

// A ready way to reach TIDAL that keeps the presses it is handed, as handed, and has
// nothing to do for them.
class BindingRecorder final : public TidalRemote {
public:
    std::vector<Press> pressed;

    Readiness readiness() const override { return Readiness::ready; }
    void requestConsent() override { ADD_FAILURE() << "a ready way was asked for consent"; }
    void press(const Press& press) override { pressed.push_back(press); }
};

class TidalControlTest : public testing::Test {
protected:
    // Gives the control ways named "first", "second", … with these readinesses, tried in
    // this order.
    void install(const std::vector<Readiness>& order)
    {
        static const char* const names[] = {"first", "second", "third"};
        remotes.clear();
        TidalRemotes ways;
        for (std::size_t i = 0; i < order.size(); ++i) {
            auto remote = std::make_shared<FakeTidalRemote>(QString::fromLatin1(names[i]));
            remote->readinessNow = order[i];
            remotes.push_back(remote);
            ways.push_back(remote);
        }
        control = std::make_unique<TidalControl>(workspace, std::move(ways));
    }

    void runTidal(std::initializer_list<int> processIdentifiers)
    {
        auto& running = workspace->running[TidalIdentity::bundleIdentifier];
        for (const int processIdentifier : processIdentifiers)
            running.append(Workspace::RunningApplication{processIdentifier});
    }

    // Every way's presses, the first way's first.
    std::vector<std::string> presses() const
    {
        std::vector<std::string> out;
        for (const auto& remote : remotes)
            for (const QString& press : remote->presses())
                out.push_back(press.toStdString());
        return out;
    }

    std::vector<int> consentRequests() const
    {
        std::vector<int> out;
        for (const auto& remote : remotes)
            out.push_back(remote->consentRequests);
        return out;
    }

    std::shared_ptr<FakeWorkspace> workspace = std::make_shared<FakeWorkspace>();
    std::vector<std::shared_ptr<FakeTidalRemote>> remotes;
    std::unique_ptr<TidalControl> control;
};

TEST_F(TidalControlTest, EachCommandGoesOutAsItsOwnPlaybackMenuItems)
{
    const struct {
        Command command;
        QStringList titles;
    } cases[] = {
        {Command::playPause, {u"Play"_s, u"Pause"_s}},
        {Command::next, {u"Next"_s}},
        {Command::previous, {u"Previous"_s}},
        {Command::shuffle, {u"Shuffle"_s}},
        {Command::repeat, {u"Repeat"_s}},
    };
    auto recorder = std::make_shared<BindingRecorder>();
    auto second = std::make_shared<FakeTidalRemote>(u"second"_s);
    second->readinessNow = Readiness::ready;
    control = std::make_unique<TidalControl>(workspace, TidalRemotes{recorder, second});
    runTidal({42});

    for (const auto& c : cases) {
        SCOPED_TRACE(c.titles.join(u'|').toStdString());
        EXPECT_EQ(TidalControl::titles(c.command), c.titles);
        recorder->pressed.clear();
        control->perform(c.command);
        ASSERT_EQ(recorder->pressed.size(), 1u);
        const TidalRemote::Press& press = recorder->pressed.front();
        EXPECT_EQ(press.command, c.command);
        EXPECT_EQ(press.processIdentifier, 42);
        EXPECT_EQ(press.menuTitle, u"Playback"_s);
        EXPECT_EQ(press.itemTitles, c.titles);
    }
    // The first ready way had nothing to do: the command ends there.
    EXPECT_TRUE(second->presses().empty());
}

TEST_F(TidalControlTest, NothingWhenTidalIsNotRunning)
{
    workspace->running[u"com.example.player"_s] = {Workspace::RunningApplication{7}};
    for (const Readiness first : readinesses) {
        for (const bool emptyEntry : {false, true}) {
            SCOPED_TRACE(std::string(nameOf(first)) + (emptyEntry ? ", listed without processes" : ", not listed"));
            install({first, Readiness::ready});
            if (emptyEntry)
                workspace->running[TidalIdentity::bundleIdentifier] = {};
            for (const Command command : commands)
                control->perform(command);
            EXPECT_EQ(presses(), std::vector<std::string>{});
            EXPECT_EQ(consentRequests(), (std::vector<int>{0, 0}));
            workspace->running.erase(TidalIdentity::bundleIdentifier);
        }
    }
}

TEST_F(TidalControlTest, TheFirstReadyWayIsHandedThePress)
{
    const struct {
        std::vector<Readiness> order;
        std::vector<std::string> presses;
        std::vector<int> consentRequests;
    } cases[] = {
        {{Readiness::ready, Readiness::ready}, {"first:Next@42"}, {0, 0}},
        {{Readiness::unavailable, Readiness::ready}, {"second:Next@42"}, {0, 0}},
        {{Readiness::unavailable, Readiness::unavailable, Readiness::ready}, {"third:Next@42"}, {0, 0, 0}},
        {{Readiness::ready, Readiness::needsConsent}, {"first:Next@42"}, {0, 0}},
        {{Readiness::unavailable, Readiness::needsConsent, Readiness::ready}, {"third:Next@42"}, {0, 0, 0}},
        {{Readiness::unavailable, Readiness::needsConsent, Readiness::needsConsent}, {}, {0, 1, 0}},
        {{Readiness::unavailable, Readiness::unavailable}, {}, {0, 0}},
        {{}, {}, {}},
    };
    runTidal({42});
    for (const auto& c : cases) {
        SCOPED_TRACE(describe(c.order));
        install(c.order);
        control->perform(Command::next);
        EXPECT_EQ(presses(), c.presses);
        EXPECT_EQ(consentRequests(), c.consentRequests);
    }
}

TEST_F(TidalControlTest, WithoutAReadyWayConsentIsAskedPerCommandAndNothingReplayed)
{
    runTidal({42});
    install({Readiness::needsConsent, Readiness::unavailable});

    control->perform(Command::next);
    EXPECT_EQ(consentRequests(), (std::vector<int>{1, 0}));
    control->perform(Command::playPause);
    EXPECT_EQ(consentRequests(), (std::vector<int>{2, 0}));
    EXPECT_EQ(presses(), std::vector<std::string>{});

    // The consent arrives: nothing asked before is carried out.
    remotes[0]->readinessNow = Readiness::ready;
    QCoreApplication::processEvents();
    EXPECT_EQ(presses(), std::vector<std::string>{});

    // Only what is asked from now on, without another request.
    control->perform(Command::previous);
    EXPECT_EQ(presses(), std::vector<std::string>{"first:Previous@42"});
    EXPECT_EQ(consentRequests(), (std::vector<int>{2, 0}));
}

TEST_F(TidalControlTest, TheFirstListedTidalProcessIsPressed)
{
    runTidal({42, 17});
    install({Readiness::ready});

    control->perform(Command::next);

    EXPECT_EQ(presses(), std::vector<std::string>{"first:Next@42"});
}

TEST_F(TidalControlTest, CommandsInQuickSuccessionAllComplete)
{
    runTidal({42});
    install({Readiness::ready});

    constexpr int rounds = 4;
    for (int round = 0; round < rounds; ++round)
        for (const Command command : commands)
            control->perform(command);

    std::vector<std::string> pressed = presses();
    std::sort(pressed.begin(), pressed.end());
    std::vector<std::string> expected;
    for (const char* title : {"Next", "Play", "Previous", "Repeat", "Shuffle"})
        expected.insert(expected.end(), rounds, "first:" + std::string(title) + "@42");
    EXPECT_EQ(pressed, expected);
}

TEST_F(TidalControlTest, ConsentFollowsTheInstalledWays)
{
    const struct {
        std::vector<Readiness> order;
        bool needsConsent;
        int asked;  // the way requestConsent() asks, or -1 for none
    } cases[] = {
        {{}, false, -1},
        {{Readiness::ready}, false, -1},
        {{Readiness::needsConsent}, true, 0},
        {{Readiness::unavailable}, false, -1},
        {{Readiness::unavailable, Readiness::needsConsent}, true, 1},
        {{Readiness::needsConsent, Readiness::needsConsent}, true, 0},
        {{Readiness::needsConsent, Readiness::ready}, false, -1},
        {{Readiness::ready, Readiness::needsConsent}, false, -1},
        {{Readiness::unavailable, Readiness::unavailable}, false, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(describe(c.order));
        install(c.order);
        EXPECT_EQ(control->needsConsent(), c.needsConsent);
        EXPECT_EQ(consentRequests(), std::vector<int>(c.order.size(), 0));

        control->requestConsent();
        std::vector<int> expected(c.order.size(), 0);
        if (c.asked >= 0)
            expected[std::size_t(c.asked)] = 1;
        EXPECT_EQ(consentRequests(), expected);
    }

    // A control given no ways asks nobody.
    install({Readiness::needsConsent});
    control = std::make_unique<TidalControl>(workspace, TidalRemotes{});
    EXPECT_FALSE(control->needsConsent());
    control->requestConsent();
    EXPECT_EQ(consentRequests(), std::vector<int>{0});
}

TEST_F(TidalControlTest, ASeekOrAVolumeChangeTakesTheFirstReadyWayThatCanAndAsksNoConsent)
{
    struct Case {
        std::vector<Readiness> order;
        std::vector<bool> seeks;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        // A ready way without positions (TIDAL's menu) is passed over for one that has them.
        {{Readiness::ready, Readiness::ready}, {false, true}, {"second:seek 93.5 /t/1@7"}},
        {{Readiness::ready, Readiness::ready}, {true, true}, {"first:seek 93.5 /t/1@7"}},
        // A way that waits for consent could not seek either: nobody is asked.
        {{Readiness::needsConsent, Readiness::unavailable}, {false, true}, {}},
        {{Readiness::ready}, {false}, {}},
    };
    runTidal({7});
    for (const Case& c : cases) {
        install(c.order);
        for (std::size_t i = 0; i < c.seeks.size(); ++i)
            remotes[i]->seeks = c.seeks[i];
        control->seek(93.5, u"/t/1"_s);
        EXPECT_EQ(presses(), c.expected) << describe(c.order);
        EXPECT_EQ(consentRequests(), std::vector<int>(c.order.size(), 0)) << describe(c.order);
    }

    // The volume goes the same way, to the first ready way that has one.
    install({Readiness::needsConsent, Readiness::ready, Readiness::ready});
    remotes[0]->hasVolume = remotes[2]->hasVolume = true;
    control->changeVolume(-0.05);
    EXPECT_EQ(presses(), std::vector<std::string>{"third:volume -0.05@7"});
    EXPECT_EQ(consentRequests(), std::vector<int>(3, 0));

    workspace->running.clear();
    install({Readiness::ready});
    remotes[0]->seeks = remotes[0]->hasVolume = true;
    control->seek(93.5, u"/t/1"_s);
    control->changeVolume(0.05);
    EXPECT_TRUE(presses().empty()) << "a seek or volume change with no TIDAL running";
}

}  // namespace
