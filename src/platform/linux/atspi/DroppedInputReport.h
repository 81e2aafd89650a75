#pragma once

#include <QString>

#include <chrono>
#include <memory>

// Tells on standard error of input dropped, in one line a period at most with the count
// dropped in it: a flood of input dropped must not become a flood of lines. Drops are counted
// on any thread; the line is written from the main thread's event loop a period after the
// first drop it counts (at once where no application runs one).
class DroppedInputReport {
public:
    static constexpr std::chrono::milliseconds defaultPeriod{1000};

    // `what` names one dropped and `whatPlural` several, as in "dropped 3 presses …".
    DroppedInputReport(QString what, QString whatPlural, std::chrono::milliseconds period = defaultPeriod);
    ~DroppedInputReport();

    void dropped(qint64 count = 1);

private:
    struct Tally;
    std::shared_ptr<Tally> m_tally;  // shared with a line still to be written
};
