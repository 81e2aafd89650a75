#pragma once

#include <QDBusConnection>
#include <QObject>

// Ends the application's event loop, with one line on stderr, when its session bus goes
// away (the session ending, or the bus daemon dying): the status item and the adapter's
// player lived on that bus, so Vellum has nothing left to show. Main thread.
class QuitOnBusLoss : public QObject {
    Q_OBJECT

public:
    explicit QuitOnBusLoss(QDBusConnection bus, QObject* parent = nullptr);

    static constexpr int exitCode = 1;

private slots:
    void onDisconnected();
};
