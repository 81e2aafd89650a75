#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <vector>

struct xcb_connection_t;
class QSocketNotifier;

// The top-level windows of the X display, by WM_CLASS and _NET_WM_PID, on a connection of
// its own. The window list is the window manager's client list, or the root's children
// when there is none; it follows that list's changes (or windows created, reparented and
// destroyed on the root) and reads a window's properties only when the window is new to
// it or announces a change of one of them, so a change costs the windows it concerns
// and not every window of the display. Without a display it knows no windows. Main thread.
class X11Applications : public QObject {
    Q_OBJECT
public:
    explicit X11Applications(QObject* parent = nullptr);
    ~X11Applications() override;

    // The processes owning a top-level window whose WM_CLASS instance or class name is
    // `windowClass`, in the order of the window list.
    QList<int> processesOf(const QString& windowClass) const;

    // Brings the process's window forward: asks the window manager (_NET_ACTIVE_WINDOW, as
    // a pager does on the user's behalf) for its first managed window; without a window
    // manager, raises each of its windows. False when the process has no window known.
    bool activate(int processIdentifier);

    // How many times a window's properties were read: the work that changes have cost.
    std::uint64_t windowsRead() const { return m_windowsRead; }

signals:
    void changed();

private:
    struct Window {
        QString instanceName;
        QString className;
        int processIdentifier = 0;  // 0: not (yet) an application's window
        friend bool operator==(const Window&, const Window&) = default;
    };

    void readEvents();
    void update();
    void follow(const std::vector<std::uint32_t>& windows);
    void add(std::uint32_t window);
    void track(std::uint32_t window);
    void remove(std::uint32_t window);
    void readStaleWindows();
    std::vector<std::uint32_t> topLevelWindows();
    std::uint32_t atom(const char* name);

    xcb_connection_t* m_connection = nullptr;
    std::uint32_t m_root = 0;
    std::uint32_t m_clientListAtom = 0;
    std::uint32_t m_pidAtom = 0;
    std::uint32_t m_activeWindowAtom = 0;
    QSocketNotifier* m_notifier = nullptr;
    QTimer m_update;  // one update for a burst of changes

    std::vector<std::uint32_t> m_order;  // the window list, in its order
    std::unordered_map<std::uint32_t, Window> m_windows;
    std::unordered_set<std::uint32_t> m_stale;  // windows whose properties are to be read
    bool m_listStale = true;                    // the window list is to be read whole
    bool m_followsClientList = false;
    bool m_changed = false;  // since the last changed()
    std::uint64_t m_windowsRead = 0;
};
