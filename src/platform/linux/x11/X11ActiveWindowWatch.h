#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>

#include <cstdint>

// Follows the window manager's idea of the active window (the root window's
// _NET_ACTIVE_WINDOW) on Qt's own X11 connection. Where a Wayland compositor runs the X11
// window manager, a click on a native Wayland window takes the keyboard from an X11 window
// without telling it (mutter sends no FocusOut), yet it clears the active window: this is
// the one sign an X11 client gets. Does nothing when the application does not draw on X11.
// Main thread.
class X11ActiveWindowWatch : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT

public:
    explicit X11ActiveWindowWatch(QObject* parent = nullptr);
    ~X11ActiveWindowWatch() override;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

signals:
    void activeWindowChanged(std::uint32_t window);

private:
    void readActiveWindow();

    std::uint32_t m_root = 0;
    std::uint32_t m_atom = 0;
    std::uint32_t m_active = 0;  // 0: none, or not known
};
