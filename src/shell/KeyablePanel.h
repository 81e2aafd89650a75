#pragma once

#include <QWidget>

// The floating panel around the player: a frameless, translucent square that stays above
// other windows (full-screen ones included), shows on every desktop, has no taskbar entry
// and never takes the keyboard focus from the application the user works in; clicks and
// hover reach its controls without focus. Where no compositor blends translucent windows,
// the window is cut to the content's rounded outline instead.
class KeyablePanel : public QWidget {
    Q_OBJECT

public:
    // `content` becomes the panel's child and fills it; `cornerRadius` is its outline's.
    KeyablePanel(QWidget* content, qreal cornerRadius);

    // Shows the panel at `origin` (global, top-left corner), or where it last was.
    void present();
    void presentAt(const QPoint& origin);

signals:
    // The window manager asked to close the panel (Alt+F4, a taskbar's close). Closing it
    // from the application (as quitting does) closes it for good.
    void closeRequested();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void applyOutlineMask();

    qreal m_cornerRadius;
};
