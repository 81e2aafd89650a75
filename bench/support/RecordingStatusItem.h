/*
 * Keeps the title it is given and stamps each change on the monotonic clock, ignores images, menus
 * and tooltips, and reports a fixed button rectangle for position checks.
 */
#pragma once

#include "MonotonicClock.h"
#include "StatusItem.h"

// A status item with no desktop behind it that notes when its title last changed.
class RecordingStatusItem : public StatusItem {
public:
    bool hasButton() const override { return true; }
    void setImage(const QIcon&, const QString&) override {}
    void setTitle(const QString& title) override
    {
        // Setting the same title again keeps the earlier time.
        if (title != m_title) {
            m_title = title;
            changedAt = monotonicNanoseconds();
        }
    }
    void setImagePosition(ImagePosition) override {}
    void setMenu(QMenu*) override {}
    void setToolTipOffered(bool) override {}
    std::optional<QRect> buttonRect() const override { return QRect(600, 0, 40, 24); }
    // Inside means x from 600 to 639 and y from 0 to 23.
    bool contains(const QPoint& point) const override { return buttonRect()->contains(point); }

    QString title() const { return m_title; }
    std::int64_t changedAt = 0;

private:
    QString m_title;
};

