#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <vector>

struct xcb_connection_t;
class QSocketNotifier;

// The top-level windows of the X display, by WM_CLASS and _NET_WM_PID, read on a
// connection of its own and read again when the root window announces a change (the
// window manager's client list, or a top-level window created, mapped or destroyed).
// Without a display it knows no windows. Main thread.
class X11Applications : public QObject {
    Q_OBJECT
public:
    explicit X11Applications(QObject* parent = nullptr);
    ~X11Applications() override;

    // The processes owning a top-level window whose WM_CLASS instance or class name is
    // `windowClass`, in the order of the window list.
    QList<int> processesOf(const QString& windowClass) const;

signals:
    void changed();

private:
    struct Window {
        QString instanceName;
        QString className;
        int processIdentifier = 0;
    };

    void readEvents();
    void scan();
    std::vector<std::uint32_t> topLevelWindows();
    std::uint32_t atom(const char* name);

    xcb_connection_t* m_connection = nullptr;
    std::uint32_t m_root = 0;
    std::uint32_t m_clientListAtom = 0;
    std::uint32_t m_pidAtom = 0;
    QSocketNotifier* m_notifier = nullptr;
    QTimer m_rescan;  // one scan for a burst of changes
    std::vector<Window> m_windows;
};
