#pragma once

#include "DesktopServices.h"
#include "GlobalMouseMonitor.h"
#include "KeyablePanel.h"
#include "NowPlayingStore.h"
#include "PressThatClosed.h"
#include "StatusItem.h"
#include "TidalControl.h"
#include "TrackAnnouncer.h"
#include "VellumIdentity.h"
#include "VellumSettings.h"

#include <QIcon>
#include <QMetaObject>
#include <QObject>
#include <QPoint>

#include <functional>
#include <memory>

class AppMenu;
class PreferencesWindow;
class SettingsFile;

// The top of the application: owns the one store of the process, the status button and
// the floating panel with the player, and opens and closes the panel. Lives as long as
// the application; everything here runs on the main thread.
class AppDelegate : public QObject {
    Q_OBJECT

public:
    // The desktop services the shell uses, replaceable for tests.
    struct Services {
        // The workspace, the ways to TIDAL and the start at login; each may be missing.
        DesktopServices desktop;
        std::function<std::unique_ptr<StatusItem>()> makeStatusItem;
        GlobalMouseMonitorFactory addGlobalMouseMonitor;
        std::function<QPoint()> mouseLocation;  // the pointer's global position
        // Whether the panel takes the keyboard while open, so that losing it closes the
        // panel: where clicks on other windows cannot be watched (Wayland).
        KeyablePanel::Focus panelFocus = KeyablePanel::Focus::never;
        // The user's settings, followed as they change; none: the defaults throughout.
        // Outlives the delegate.
        SettingsFile* settings = nullptr;
    };

    // How much of TIDAL's volume (0 to 1) a notch of the wheel over the status item moves.
    static constexpr double volumeStepPerNotch = 0.05;

    // Makes the direct control of TIDAL from the desktop services, and the store, which
    // starts following the player at once.
    explicit AppDelegate(Services services, const NowPlayingStore::Options& storeOptions = {},
        QObject* parent = nullptr);
    ~AppDelegate() override;

    // The start-up sequence, once the event loop runs: the status item and its menu, the
    // button's first look and its subscription to the store. The panel is made when it
    // first opens: until then nothing needs its widgets, images and fonts.
    void applicationDidFinishLaunching();

    void togglePanel();
    void openPanel();
    void closePanel();
    void updateStatusButton();
    // Shows the Preferences window, made on first use, in front and active; none without a
    // settings file.
    void openPreferences();

    // The status button's image, Vellum's mark (Logo), drawn once on first use.
    static const QIcon& statusMark();
    static inline const QString logoDescription = VellumIdentity::applicationName;

    NowPlayingStore& store() const { return *m_store; }
    StatusItem* statusItem() const { return m_statusItem.get(); }
    // None until the panel first opens.
    KeyablePanel* panel() const { return m_panel.get(); }
    PreferencesWindow* preferences() const { return m_preferences.get(); }

signals:
    void panelVisibilityChanged(bool visible);

private:
    void setUpMenu();
    void makePanel();
    void handleOutsideClick();
    void onItemActivated();
    bool isInOwnWindow(const QPoint& point) const;
    void showStatusMenu(const QPoint& point);
    // Puts changed settings into effect: `before` is what was in effect.
    void applySettings(const VellumSettings& settings, const VellumSettings& before);
    // Whether new tracks are announced in notifications, with their covers.
    bool notificationsShown() const;

    Services m_services;
    VellumSettings m_settings;                     // in effect
    QString m_catalogueUrl;                        // where the store looks covers up
    std::unique_ptr<TidalControl> m_tidalControl;  // outlives the store that sends through it
    std::unique_ptr<NowPlayingStore> m_store;
    // Announces new tracks; none where the desktop shows no notifications.
    std::unique_ptr<TrackAnnouncer> m_trackAnnouncer;
    std::unique_ptr<StatusItem> m_statusItem;
    std::unique_ptr<AppMenu> m_appMenu;     // the item's and the panel's menu, outlives the panel
    std::unique_ptr<KeyablePanel> m_panel;  // destroyed before the store its view reads
    std::unique_ptr<PreferencesWindow> m_preferences;
    std::unique_ptr<GlobalMouseMonitor> m_outsideClickMonitor;
    QMetaObject::Connection m_statusButtonSubscription;  // the button follows the store
    PressThatClosed m_pressThatClosed;
};
