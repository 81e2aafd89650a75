#pragma once

#include <QObject>

#include <cstdint>
#include <memory>

struct xcb_connection_t;
class QSocketNotifier;

// Whether the X display has an XEmbed system tray, and when that changes: a tray is the
// owner of the selection _NET_SYSTEM_TRAY_S<screen>, followed through XFixes selection
// events on an X connection of the watch's own (a tray that comes, one that goes, one that
// replaces another). Qt docks a visible QSystemTrayIcon in a tray that comes by itself, but
// creates none while there is no tray and tells nobody when one comes. Off Qt's xcb
// platform there is never a tray. Main thread.
class XEmbedTrayWatch : public QObject {
    Q_OBJECT

public:
    explicit XEmbedTrayWatch(QObject* parent = nullptr);
    ~XEmbedTrayWatch() override;

    bool hasTray() const { return m_hasTray; }

signals:
    void trayChanged();

private:
    void readEvents();
    void setHasTray(bool hasTray);

    xcb_connection_t* m_connection = nullptr;
    std::unique_ptr<QSocketNotifier> m_notifier;
    std::uint8_t m_selectionNotify = 0;  // XFixes' SelectionNotify event code on this connection
    bool m_hasTray = false;
};
