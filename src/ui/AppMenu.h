#pragma once

#include <QObject>

#include <memory>

class NowPlayingStore;
class QAction;
class QMenu;
class StartAtLogin;

// The application's menu, defined once: the panel's context menu, the status item's menu
// where Vellum shows its own, and the menu desktops draw for the item themselves. "Show
// Player" toggles the panel (checked while it shows), "Open TIDAL" opens TIDAL, "Enable
// Background Controls…" shows only while a way to reach TIDAL waits for the user's consent,
// "Preferences…" asks for the Preferences window, "Start at Login" (where the desktop offers
// it) shows and switches Vellum's start with the session, and "Quit Vellum" ends Vellum. The
// menu brings itself up to date before every showing.
class AppMenu : public QObject {
    Q_OBJECT

public:
    explicit AppMenu(NowPlayingStore& store, QObject* parent = nullptr);
    ~AppMenu() override;

    QMenu* menu() const { return m_menu.get(); }
    void setPlayerShown(bool shown);
    // The desktop's switch for Vellum's start with the session, handed in by the
    // application; without one, "Start at Login" is not offered.
    void setStartAtLogin(std::shared_ptr<StartAtLogin> startAtLogin);
    // What depends on the state of the desktop: done before every showing.
    void refresh();

signals:
    void playerToggleRequested();
    void preferencesRequested();

private:
    NowPlayingStore& m_store;
    std::shared_ptr<StartAtLogin> m_startAtLoginSwitch;
    std::unique_ptr<QMenu> m_menu;
    QAction* m_showPlayer = nullptr;
    QAction* m_backgroundControls = nullptr;
    QAction* m_startAtLogin = nullptr;
    bool m_playerShown = false;
};
