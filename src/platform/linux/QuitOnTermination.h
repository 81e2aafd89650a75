#pragma once

#include <QObject>

class QSocketNotifier;

// Ends the application's event loop, as a quit from its menu does, when the process is
// asked to end (SIGTERM at logout, SIGINT from a terminal), so that it stops its children
// and cleans up in order. The signal handler only writes to a pipe; the quit happens on
// the main thread. One per process.
class QuitOnTermination : public QObject {
    Q_OBJECT

public:
    explicit QuitOnTermination(QObject* parent = nullptr);
    ~QuitOnTermination() override;

private:
    QSocketNotifier* m_notifier = nullptr;
};
