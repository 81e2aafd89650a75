#pragma once

#include "RepeatedCall.h"
#include "StatusItem.h"
#include "TrayHosts.h"
#include "WheelNotches.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QTimer>

#include <chrono>
#include <functional>
#include <optional>

class DBusMenuExporter;
class QDBusServiceWatcher;
class StatusNotifierItemAdaptor;

// The status item as a freedesktop StatusNotifierItem: the object /StatusNotifierItem
// under the name org.kde.StatusNotifierItem-<pid>-<n>, registered with the session's
// org.kde.StatusNotifierWatcher whenever one is (or comes) on the bus. Panels that know
// the Ayatana extension show the title beside the icon (XAyatanaLabel); the others show
// it in the tooltip. Its menu is exported over com.canonical.dbusmenu at /MenuBar. A
// registration the watcher refuses (one whose object is not ready yet) is tried again after
// a growing delay. Every bus call is asynchronous. Main thread.
class StatusNotifierItem : public StatusItem, protected QDBusContext {
    Q_OBJECT

public:
    // Whether a StatusNotifierWatcher owns its name; unknown until the bus answers.
    enum class WatcherPresence { unknown, absent, present };

    // A press this close to the last click's point (in logical pixels, along each axis)
    // counts as on the button: hosts tell where the click was, not where the button is.
    static constexpr int activationSlop = 16;
    // The delays between attempts to register with a watcher that refused: doubled after
    // each refusal up to the last, and back to the first when a watcher comes.
    static constexpr std::chrono::milliseconds firstRetryDelay{500};
    static constexpr std::chrono::milliseconds longestRetryDelay{30000};
    static inline const QString menuPath = QStringLiteral("/MenuBar");

    explicit StatusNotifierItem(QDBusConnection bus = QDBusConnection::sessionBus(), QObject* parent = nullptr);
    ~StatusNotifierItem() override;

    // The name the item is published under; empty until the bus gave it.
    QString serviceName() const { return m_serviceName; }
    WatcherPresence watcherPresence() const { return m_watcherPresence; }
    // A directory hosts search for the icon's name first (the application's own icons).
    void setIconThemePath(const QString& path);

    bool hasButton() const override { return m_registered; }
    void setImage(const QIcon& image, const QString& accessibilityDescription) override;
    void setTitle(const QString& title) override;
    void setImagePosition(ImagePosition position) override;
    void setMenu(QMenu* menu) override;
    void setToolTipOffered(bool offered) override;
    std::optional<QRect> buttonRect() const override { return m_lastAnchor; }
    bool contains(const QPoint& point) const override;

signals:
    void watcherPresenceChanged();

private:
    void requestServiceName();
    void lookForWatcher();
    void onWatcherOwnerChanged(const QString& newOwner);
    void setWatcherPresence(WatcherPresence presence);
    void registerWithWatcher();
    void sendRegistration();
    void retryRegistrationLater();
    void setRegistered(bool registered);
    void publishTitle();
    void onActivate(QPoint hostPoint);
    void onContextMenu(QPoint hostPoint);
    void onSecondaryActivate(QPoint devicePoint);
    QString caller() const;
    void onMenuItemAboutToTrigger();
    void onVerticalScroll(int delta);
    // Runs `use` with what the calling host is known to send: at once for a caller met
    // before, after one bus round trip for a new one.
    void withCallerTraits(const std::function<void(const TrayHosts::Traits&)>& use);

    QDBusConnection m_bus;
    StatusNotifierItemAdaptor* m_adaptor;
    DBusMenuExporter* m_menu;
    QDBusServiceWatcher* m_watcherWatch = nullptr;
    TrayHosts::KnownCallers m_callers;
    // The parts of a notch the last host to turn the wheel sent, by its unique name: one
    // host's part of a notch is no part of another's.
    WheelNotches m_wheel;
    QString m_wheelCaller;
    RepeatedCall m_activateCalls;
    RepeatedCall m_secondaryActivateCalls;
    QString m_serviceName;
    WatcherPresence m_watcherPresence = WatcherPresence::unknown;
    // Counts the watcher's comings and goings, so an answer from a watcher that has gone
    // since is not taken for the present one's.
    quint64 m_watcherGeneration = 0;
    bool m_registered = false;
    QTimer m_registrationRetry;
    std::chrono::milliseconds m_retryDelay = firstRetryDelay;
    QString m_title;
    ImagePosition m_imagePosition = ImagePosition::imageOnly;
    std::optional<QPoint> m_lastActivation;
    std::optional<QPoint> m_pointerAtMenuOpening;
    std::optional<QRect> m_lastAnchor;
};
