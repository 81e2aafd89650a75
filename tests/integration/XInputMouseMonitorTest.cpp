// The global mouse monitor on a virtual display of the test's own, driven by real
// presses through xdotool (XTest): which buttons count, what happens once the monitor is
// gone (also from inside its own handler), and displays that cannot be watched.

#include "PointerInput.h"
#include "VirtualDisplay.h"
#include "Wait.h"
#include "XInputMouseMonitor.h"

#include <QCoreApplication>
#include <QHash>
#include <QSocketNotifier>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

// Presses and releases these buttons, in order, over the same spot. xdotool runs to completion
// without turning the event loop: the presses wait unread on the monitors' connections until
// the test runs the loop.
bool click(std::initializer_list<int> buttons)
{
    QStringList arguments{QStringLiteral("mousemove"), QStringLiteral("100"), QStringLiteral("100")};
    for (const int button : buttons)
        arguments << QStringLiteral("click") << QString::number(button);
    return PointerInput::xdotool(arguments);
}

struct CountingMonitor {
    int calls = 0;
    std::unique_ptr<GlobalMouseMonitor> monitor = XInputMouseMonitor::install([this] { ++calls; });

    bool reaches(int count)
    {
        return waitUntil([&] { return calls >= count; });
    }
};

class XInputMouseMonitorTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_display.isRunning()) << "Xvfb is missing"; }

    VirtualDisplay m_display;
};

TEST_F(XInputMouseMonitorTest, LeftAndRightPressesCallOnceEachOtherButtonsNever)
{
    CountingMonitor watch;
    ASSERT_NE(watch.monitor, nullptr);

    ASSERT_TRUE(click({1}));
    ASSERT_TRUE(watch.reaches(1));
    ASSERT_TRUE(click({3}));
    ASSERT_TRUE(watch.reaches(2));

    // Middle and wheel presses (4–7) come first on the connection; the left press after
    // them shows they have all been read, so the count now tells whether any got through
    // (and whether the presses above were counted twice).
    ASSERT_TRUE(click({2, 4, 5, 6, 7, 1}));
    ASSERT_TRUE(watch.reaches(3));
    EXPECT_EQ(watch.calls, 3);
}

TEST_F(XInputMouseMonitorTest, NothingIsCalledOnceTheMonitorIsGoneEvenForPressesAlreadyQueued)
{
    CountingMonitor gone;
    CountingMonitor witness;  // stays, and shows when the server has handed the presses out
    ASSERT_NE(gone.monitor, nullptr);
    ASSERT_NE(witness.monitor, nullptr);
    ASSERT_TRUE(click({1}));
    ASSERT_TRUE(gone.reaches(1));
    ASSERT_TRUE(witness.reaches(1));

    ASSERT_TRUE(click({1}));  // queued, unread
    gone.monitor.reset();
    ASSERT_TRUE(click({3}));

    ASSERT_TRUE(witness.reaches(3));
    EXPECT_EQ(gone.calls, 1);
}

TEST_F(XInputMouseMonitorTest, TheHandlerMayDestroyItsOwnMonitorWithPressesStillQueued)
{
    CountingMonitor witness;
    int calls = 0;
    std::unique_ptr<GlobalMouseMonitor> monitor;
    // As the panel does: the press closes the panel, and with it the monitor. The presses
    // after it, read in the same batch, must find nothing.
    monitor = XInputMouseMonitor::install([&calls, &monitor] {
        ++calls;
        monitor.reset();
    });
    ASSERT_NE(monitor, nullptr);
    ASSERT_NE(witness.monitor, nullptr);

    ASSERT_TRUE(click({1, 3, 1}));
    ASSERT_TRUE(witness.reaches(3));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(monitor, nullptr);
}

// Counts socket activations per notifier: a notifier left listening to a dead
// connection fires on every turn of the event loop.
class ActivationCounter : public QObject {
public:
    QHash<QObject*, int> activations;

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override
    {
        if (event->type() == QEvent::SockAct)
            ++activations[receiver];
        return false;
    }
};

TEST(XInputMouseMonitorServerTest, AMonitorWhoseServerWentAwayFallsQuiet)
{
    std::optional<VirtualDisplay> display;
    display.emplace();
    ASSERT_TRUE(display->isRunning()) << "Xvfb is missing";
    CountingMonitor watch;
    ASSERT_NE(watch.monitor, nullptr);
    ASSERT_TRUE(click({1}));
    ASSERT_TRUE(watch.reaches(1));

    display.reset();  // waits for Xvfb to exit: the connection is at its end
    ActivationCounter counter;
    QCoreApplication::instance()->installEventFilter(&counter);
    for (int turn = 0; turn < 50; ++turn)
        QCoreApplication::processEvents();
    QCoreApplication::instance()->removeEventFilter(&counter);

    for (auto it = counter.activations.cbegin(); it != counter.activations.cend(); ++it)
        EXPECT_LE(it.value(), 2) << "a notifier keeps firing";
    watch.monitor.reset();
    EXPECT_EQ(watch.calls, 1);
}

TEST(XInputMouseMonitorServerTest, WithoutAReachableDisplayThereIsNoMonitor)
{
    const QByteArray previous = qgetenv("DISPLAY");
    for (const char* display : {"", ":64999", "no display here", "/nonexistent/socket:0"}) {
        SCOPED_TRACE(display);
        qputenv("DISPLAY", display);
        bool called = false;
        EXPECT_EQ(XInputMouseMonitor::install([&called] { called = true; }), nullptr);
        EXPECT_FALSE(called);
    }
    if (previous.isNull())
        qunsetenv("DISPLAY");
    else
        qputenv("DISPLAY", previous);
}

}  // namespace
