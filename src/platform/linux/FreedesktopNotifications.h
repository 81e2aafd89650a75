#pragma once

#include "TrackNotifications.h"

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include <optional>

// Track notifications through the desktop's notification service
// (org.freedesktop.Notifications on the session bus): each replaces the one Vellum showed
// before, with Vellum's name and icon, and the cover as raw image data. Calls are
// asynchronous, one at a time: what is asked for meanwhile waits, and only the latest is
// sent, so that it knows which notification to replace. Main thread.
class FreedesktopNotifications : public QObject, public TrackNotifications {
    Q_OBJECT

public:
    static inline const QString service = QStringLiteral("org.freedesktop.Notifications");
    static inline const QString path = QStringLiteral("/org/freedesktop/Notifications");
    static inline const QString interface = QStringLiteral("org.freedesktop.Notifications");
    // The longest side of a cover sent: the image travels in the message.
    static constexpr int coverSide = 256;

    explicit FreedesktopNotifications(QDBusConnection bus, QObject* parent = nullptr);

    void show(const Notification& notification) override;

private:
    void sendWaiting();
    void askCapabilities();
    void notify(const Notification& notification);
    // The end of a call: `failure` is the service's error, if any.
    void finished(const std::optional<QString>& failure);

    QDBusConnection m_bus;
    std::optional<Notification> m_waiting;
    bool m_calling = false;
    // Whether the service reads markup in the body, once it said so.
    std::optional<bool> m_bodyMarkup;
    uint m_shownId = 0;  // the notification to replace; 0: none
    bool m_saidUnreachable = false;
};
