#pragma once

#include "MonotonicClock.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <vector>

// Notes when each repaint of the panel has finished.
class RepaintWatch : public QObject {
public:
    explicit RepaintWatch(QWidget* panel)
        : m_panel(panel)
    {
        qApp->installEventFilter(this);
    }

    // When the repaint that finished first after `since` had started.
    std::int64_t startOfFirstFinishedAfter(std::int64_t since) const
    {
        for (std::size_t i = 0; i < m_finished.size(); ++i) {
            if (m_finished[i] > since)
                return m_started[i];
        }
        return 0;
    }

    // When the first repaint that finished after `since` did; 0 while none has.
    std::int64_t firstFinishedAfter(std::int64_t since) const
    {
        for (std::int64_t finished : m_finished) {
            if (finished > since)
                return finished;
        }
        return 0;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!m_pending && event->type() == QEvent::Paint && watched->isWidgetType()
            && static_cast<QWidget*>(watched)->window() == m_panel) {
            m_pending = true;
            m_started.push_back(monotonicNanoseconds());
            // Runs once the whole repaint, flush to the X server included, has returned.
            QTimer::singleShot(0, this, [this] {
                m_pending = false;
                m_finished.push_back(monotonicNanoseconds());
            });
        }
        return false;
    }

private:
    QWidget* m_panel;
    bool m_pending = false;
    std::vector<std::int64_t> m_started;
    std::vector<std::int64_t> m_finished;
};
