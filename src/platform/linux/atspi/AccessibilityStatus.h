#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QVariantMap>

class QDBusServiceWatcher;

// The session's "accessibility is on" switch: org.a11y.Status IsEnabled on the session
// bus. Its value is read once without waiting and then kept from the change signal, so
// reading it never blocks. Main thread.
class AccessibilityStatus : public QObject {
    Q_OBJECT
public:
    explicit AccessibilityStatus(QDBusConnection sessionBus, QObject* parent = nullptr);

    bool isEnabled() const { return m_enabled; }
    // Turns accessibility on for the session (asynchronously; `enabledChanged` follows).
    void enable();

signals:
    void enabledChanged(bool enabled);

private slots:
    void onPropertiesChanged(const QString& interface, const QVariantMap& changed, const QStringList& invalidated);

private:
    void read();
    void store(bool enabled);

    QDBusConnection m_bus;
    QDBusServiceWatcher* m_watcher;
    bool m_enabled = false;
};
