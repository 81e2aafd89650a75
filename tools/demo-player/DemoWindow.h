#pragma once

#include <QMainWindow>
#include <QTimer>

class DemoPlayer;
class QAction;
class QLabel;

// The demo player's small window: what is playing, and a "Playback" menu whose items do
// what the MPRIS commands do. Programs press those items through the accessibility tree,
// so their texts are exactly "Play"/"Pause", "Next", "Previous", "Shuffle" and "Repeat".
class DemoWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit DemoWindow(DemoPlayer* player, QWidget* parent = nullptr);

    void showAndRaise();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void buildMenu();
    void refresh();
    void refreshPosition();
    void updateTicking();
    void cycleRepeat();

    DemoPlayer* m_player;
    QLabel* m_title;
    QLabel* m_artistAndAlbum;
    QLabel* m_modes;
    QLabel* m_statusAndPosition;
    QAction* m_playPause = nullptr;
    QAction* m_shuffle = nullptr;
    QTimer m_tick;  // moves the position label along while visible and playing
};
