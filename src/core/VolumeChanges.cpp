#include "VolumeChanges.h"

#include <QCoreApplication>

#include <cmath>
#include <utility>

struct VolumeChanges::Queue : std::enable_shared_from_this<Queue> {
    Start start;
    bool changing = false;
    double pending = 0;  // the steps asked for since the change on its way started

    void startPending()
    {
        const double step = std::exchange(pending, 0.0);
        changing = start(step, [queue = weak_from_this()] {
            // Through the event loop, so that an end that comes at once starts no change
            // inside the one starting; nothing when the queue has gone.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [queue] {
                    if (const std::shared_ptr<Queue> alive = queue.lock())
                        alive->ended();
                },
                Qt::QueuedConnection);
        });
    }

    void ended()
    {
        changing = false;
        if (pending != 0)
            startPending();
    }
};

VolumeChanges::VolumeChanges(Start start)
    : m_queue(std::make_shared<Queue>())
{
    m_queue->start = std::move(start);
}

VolumeChanges::~VolumeChanges() = default;

void VolumeChanges::change(double step)
{
    if (!std::isfinite(step) || step == 0)
        return;
    m_queue->pending += step;
    if (!m_queue->changing)
        m_queue->startPending();
}

bool VolumeChanges::isChanging() const
{
    return m_queue->changing;
}
