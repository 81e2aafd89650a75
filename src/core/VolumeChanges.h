#pragma once

#include <functional>
#include <memory>

// Changes of TIDAL's volume, one on its way at a time: the steps asked for meanwhile add up
// into the next change, so that a wheel turned fast costs the player one read and one write
// at a time, and no step is lost. Main thread.
class VolumeChanges {
public:
    // Starts a change by `step` (of the range 0 to 1) and says whether it did; once a change
    // that started is over (made, or dropped on its way), it calls `ended`, on the main
    // thread (the next change starts a turn of the event loop later, never inside `start`).
    using Start = std::function<bool(double step, std::function<void()> ended)>;

    explicit VolumeChanges(Start start);
    ~VolumeChanges();

    // Changes the volume by `step` now, or with the next change while one is on its way.
    void change(double step);
    bool isChanging() const;

private:
    struct Queue;
    std::shared_ptr<Queue> m_queue;  // known weakly to the change on its way
};
