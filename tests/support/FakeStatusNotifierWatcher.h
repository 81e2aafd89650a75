#pragma once

#include "PrivateBus.h"

#include <QByteArray>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <chrono>
#include <optional>

class WatcherObject;

// A StatusNotifierWatcher of the test's own on a private bus (org.kde.StatusNotifierWatcher,
// /StatusNotifierWatcher), on a connection of its own; it records every item registered and
// says a host is there. It can stop (give up its name, as a panel that quits) and start
// again. Its client side, on another connection, plays the host: it reads the latest
// registered item's properties, clicks it and counts the item's signals. The item may live
// in this process or in another. Main thread; every wait runs the event loop.
class FakeStatusNotifierWatcher : public QObject {
    Q_OBJECT

public:
    struct Registration {
        QString sender;    // the caller's unique connection name
        QString argument;  // what it passed: a bus name, or an object path on the caller

        QString service() const;
        QString path() const;
    };

    struct IconPixmap {
        int width = 0;
        int height = 0;
        QByteArray argb;
    };

    struct ToolTip {
        QString iconName;
        QList<IconPixmap> pixmaps;
        QString title;
        QString description;
    };

    explicit FakeStatusNotifierWatcher(const PrivateBus& bus, QObject* parent = nullptr);
    ~FakeStatusNotifierWatcher() override;

    // Takes the watcher's name and object; false when the bus refused.
    bool start();
    // Gives both up: items see the watcher go.
    void stop();
    bool isRunning() const { return m_running; }

    // The next `count` registrations are refused with UnknownObject, and not recorded.
    void refuseRegistrations(int count) { m_refusalsLeft = count; }
    int refusedRegistrations() const { return m_refused; }

    QList<Registration> registrations() const { return m_registrations; }
    // Waits until `count` registrations in all (across restarts) have come; the last one.
    std::optional<Registration> waitForRegistration(qsizetype count = 1,
        std::chrono::milliseconds timeout = std::chrono::seconds(10));

    // The latest registered item's property (org.kde.StatusNotifierItem), read over the
    // host's connection; nothing when there is no item or it did not answer in time.
    std::optional<QVariant> itemProperty(const QString& name);
    std::optional<QString> itemString(const QString& name);
    std::optional<QList<IconPixmap>> itemPixmaps(const QString& name);
    std::optional<ToolTip> itemToolTip();

    // One entry of the item's menu as a host reads it over com.canonical.dbusmenu.
    struct MenuEntry {
        int id = 0;
        QString label;  // empty for a separator
        bool visible = true;
        std::optional<bool> checked;  // for a checkable entry
    };
    // The top level of the latest item's exported menu (at its `Menu` path), after the
    // AboutToShow a host sends first; nothing when it did not answer.
    std::optional<QList<MenuEntry>> itemMenu();
    // The entry labelled `label`, when the menu has one.
    std::optional<MenuEntry> itemMenuEntry(const QString& label);
    // Clicks entry `id` of that menu, as a host does; whether the item took the event.
    bool clickItemMenuEntry(int id);

    // Calls a method of the latest registered item without waiting for its answer.
    QDBusPendingCall callItem(const QString& method, const QVariantList& arguments);
    // A click on the item, as a host reports one made by hand: never sooner after the last
    // than a hand clicks again (HandPace.h).
    QDBusPendingCall activate(QPoint point);
    QDBusPendingCall contextMenu(QPoint point)
    {
        return callItem(QStringLiteral("ContextMenu"), {point.x(), point.y()});
    }

    // The items' change signals seen so far (NewIcon, NewToolTip, XAyatanaNewLabel…), from
    // any item on the bus.
    QList<QDBusMessage> itemSignals(const QString& member) const;
    // The labels of the XAyatanaNewLabel signals seen, in order.
    QStringList newLabels() const;

    const QDBusConnection& hostConnection() const { return m_host; }

private slots:
    void onItemSignal(const QDBusMessage& message);

private:
    friend class WatcherObject;
    void record(Registration registration);
    QDBusPendingCall callLatestItem(const QString& interface, const QString& method, const QVariantList& arguments);
    std::optional<QDBusMessage> callItemMenu(const QString& method, const QVariantList& arguments);

    QString m_watcherConnectionName;
    QString m_hostConnectionName;
    QDBusConnection m_watcherConnection;
    QDBusConnection m_host;
    WatcherObject* m_object;
    bool m_running = false;
    int m_refusalsLeft = 0;
    int m_refused = 0;
    QList<Registration> m_registrations;
    QList<QDBusMessage> m_itemSignals;
    std::optional<QDBusPendingCall> m_lastActivate;
};
