// Input dropped in a flood is told in one line a period, with how much, not in a line each.

#include "DroppedInputReport.h"

#include "StandardErrorCapture.h"
#include "Wait.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

TEST(DroppedInputReportTest, AFloodFromManyThreadsIsOneLineAPeriod)
{
    StandardErrorCapture standardError;
    {
        DroppedInputReport report(QStringLiteral("notch"), QStringLiteral("notches"), 100ms);
        std::vector<std::thread> threads;
        for (int thread = 0; thread < 4; ++thread)
            threads.emplace_back([&report] {
                for (int i = 0; i < 2500; ++i)
                    report.dropped();
            });
        for (std::thread& thread : threads)
            thread.join();
        EXPECT_TRUE(waitUntil([&] { return !standardError.soFar().isEmpty(); }));
        EXPECT_EQ(standardError.soFar().toStdString(), "Vellum: dropped 10000 notches in the last 100 ms\n");

        // A later drop is a line of its own; what is still untold is told as the report ends.
        report.dropped();
        EXPECT_TRUE(waitUntil([&] { return standardError.soFar().count(u'\n') == 2; }));
        report.dropped(3);
    }
    EXPECT_EQ(standardError.text().toStdString(), "Vellum: dropped 10000 notches in the last 100 ms\n"
                                                  "Vellum: dropped 1 notch in the last 100 ms\n"
                                                  "Vellum: dropped 3 notches in the last 100 ms\n");
}

}  // namespace
