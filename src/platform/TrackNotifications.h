#pragma once

#include <QImage>
#include <QString>

// The desktop's notifications, as Vellum uses them: one at a time, about the track that
// plays. Main thread; never blocks.
class TrackNotifications {
public:
    struct Notification {
        QString summary;  // plain text, as every field here
        QString body;
        QImage cover;  // none: a null image
    };

    virtual ~TrackNotifications() = default;

    // Shows `notification` in place of the one shown before, if that still shows. Where the
    // desktop has no notification service, it is dropped (which is said once).
    virtual void show(const Notification& notification) = 0;
};
