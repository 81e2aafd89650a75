// The adapter's commands, one process at a time: which wait, which join one that waits,
// and in what order they run.

#include "AdapterCommandQueue.h"
#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Command = PlayerCommand;

// A command as the queue carries it: its name alone stands for its arguments.
struct Step {
    AdapterCommandQueue::Kind kind;
    QString name;
};

Step send(Command command, const char* name)
{
    return {command, QString::fromLatin1(name)};
}
Step seek(const char* position)
{
    return {std::nullopt, QStringLiteral("seek ") + QString::fromLatin1(position)};
}

// Adds every step while the first runs, then lets each end: the names, in the order run.
QStringList runAll(const std::vector<Step>& steps)
{
    AdapterCommandQueue queue;
    QStringList ran;
    for (const Step& step : steps) {
        queue.add(step.kind, {step.name});
        if (const std::optional<QStringList> started = queue.startNext())
            ran << started->join(u' ');
    }
    while (queue.isRunning()) {
        EXPECT_FALSE(queue.startNext()) << "a second command while one runs";
        queue.ended();
        if (const std::optional<QStringList> started = queue.startNext())
            ran << started->join(u' ');
    }
    return ran;
}

TEST(AdapterCommandQueueTest, OneRunsAndTheRestWaitOneOfEachKind)
{
    const struct {
        const char* name;
        std::vector<Step> steps;
        QStringList ran;
    } cases[] = {
        {"one", {send(Command::next, "next")}, {"next"}},
        {"a burst of one command is two runs at most", std::vector<Step>(300, send(Command::playPause, "play/pause")),
            {"play/pause", "play/pause"}},
        {"kinds wait in the order they came",
            {send(Command::next, "next"), send(Command::shuffle, "shuffle"), send(Command::previous, "previous"),
                send(Command::shuffle, "shuffle again"), send(Command::next, "next again")},
            {"next", "shuffle", "previous", "next again"}},
        {"the latest seek takes the waiting seek's place",
            {seek("1"), send(Command::next, "next"), seek("2"), seek("3"), send(Command::repeat, "repeat"), seek("4")},
            {"seek 1", "next", "seek 4", "repeat"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(runAll(c.steps), c.ran);
    }
}

TEST(AdapterCommandQueueTest, ACommandAfterTheOthersEndedRunsAtOnceAndClearDropsTheWaiting)
{
    AdapterCommandQueue queue;
    queue.add(Command::next, {QStringLiteral("next")});
    ASSERT_TRUE(queue.startNext());
    queue.ended();
    queue.add(Command::next, {QStringLiteral("next")});
    EXPECT_EQ(queue.startNext(), QStringList{QStringLiteral("next")});

    queue.add(Command::previous, {QStringLiteral("previous")});
    queue.clear();
    queue.ended();
    EXPECT_FALSE(queue.startNext());
    EXPECT_FALSE(queue.isRunning());
}

}  // namespace
