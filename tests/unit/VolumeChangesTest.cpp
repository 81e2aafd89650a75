// Volume changes one at a time: the steps asked for while one is on its way go with the next.

#include "VolumeChanges.h"

#include "Wait.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <thread>
#include <vector>

namespace {

// A way to change the volume that keeps what it was asked for and ends a change only when
// the test says so.
struct RecordingStart {
    std::vector<double> started;
    std::vector<std::function<void()>> ends;
    bool refuses = false;

    VolumeChanges::Start start()
    {
        return [this](double step, std::function<void()> ended) {
            if (refuses)
                return false;
            started.push_back(step);
            ends.push_back(std::move(ended));
            return true;
        };
    }

    // Ends the change on its way from another thread, as a pool thread does, and waits for
    // what follows on this one.
    void endOnAnotherThread(const VolumeChanges& changes)
    {
        const std::size_t before = started.size();
        std::thread([ended = ends.back()] { ended(); }).join();
        waitUntil([&] { return started.size() > before || !changes.isChanging(); });
    }
};

TEST(VolumeChangesTest, StepsAskedForMeanwhileGoWithTheNextChange)
{
    RecordingStart way;
    VolumeChanges changes(way.start());
    changes.change(0.05);
    EXPECT_EQ(way.started, std::vector<double>{0.05});
    EXPECT_TRUE(changes.isChanging());

    // A burst while the first is on its way: one change for all of it, none lost.
    for (int i = 0; i < 1000; ++i)
        changes.change(-0.001);
    EXPECT_EQ(way.started.size(), 1u);
    way.endOnAnotherThread(changes);
    ASSERT_EQ(way.started.size(), 2u);
    EXPECT_NEAR(way.started[1], -1.0, 1e-9);

    // Nothing asked for meanwhile: the next change starts at once.
    way.endOnAnotherThread(changes);
    EXPECT_FALSE(changes.isChanging());
    changes.change(0.05);
    EXPECT_EQ(way.started.size(), 3u);
}

TEST(VolumeChangesTest, NothingStartsForStepsThatCancelOutOrAreNoSteps)
{
    RecordingStart way;
    VolumeChanges changes(way.start());
    for (const double step : {0.0, std::nan(""), std::numeric_limits<double>::infinity()})
        changes.change(step);
    EXPECT_TRUE(way.started.empty());

    changes.change(0.05);
    changes.change(0.05);
    changes.change(-0.05);
    way.endOnAnotherThread(changes);
    EXPECT_EQ(way.started.size(), 1u) << "up and down again while one was on its way";
    EXPECT_FALSE(changes.isChanging());
}

TEST(VolumeChangesTest, AChangeThatCouldNotStartLeavesNothingOnItsWay)
{
    RecordingStart way;
    way.refuses = true;  // no TIDAL running, or no way with a volume
    VolumeChanges changes(way.start());
    changes.change(0.05);
    EXPECT_FALSE(changes.isChanging());
    way.refuses = false;
    changes.change(0.05);
    EXPECT_EQ(way.started, std::vector<double>{0.05}) << "the step refused is not carried on";
}

TEST(VolumeChangesTest, AChangeEndingAfterTheQueueWentDoesNothing)
{
    RecordingStart way;
    auto changes = std::make_unique<VolumeChanges>(way.start());
    changes->change(0.05);
    changes->change(0.05);
    changes.reset();
    std::thread([ended = way.ends.back()] { ended(); }).join();
    QCoreApplication::processEvents();
    EXPECT_EQ(way.started.size(), 1u);
}

}  // namespace
