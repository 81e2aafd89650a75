#pragma once

#include "VellumSettings.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class PlayerDirectory;
class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QListWidgetItem;
class SettingsFile;
class StartAtLogin;

// Where the user chooses what Vellum does: which players are TIDAL, what the status item
// shows, whether covers are looked up online (saying what that sends, and where), track
// notifications, the wheel's direction and the start with the session. A change is saved to
// the settings file at once, which puts it into effect; every control shows the settings as
// they are, also after a hand edit of the file, and the players as they come and go. A
// normal window in the desktop's style; Escape, Ctrl+W and its Close button close it. Main
// thread.
class PreferencesWindow : public QWidget {
    Q_OBJECT

public:
    // `settings` outlives the window. Without `players`, only the ids the user listed show;
    // without `startAtLogin` (a desktop that offers none), neither does its section.
    // `catalogueUrl` is where covers are looked up.
    PreferencesWindow(SettingsFile& settings, std::shared_ptr<PlayerDirectory> players,
        std::shared_ptr<StartAtLogin> startAtLogin, const QString& catalogueUrl, QWidget* parent = nullptr);
    ~PreferencesWindow() override;

    // A row of the players' list holds the desktop id it stands for in this role.
    static constexpr int desktopIdRole = Qt::UserRole;

    QListWidget* playerList() const { return m_players; }
    QComboBox* statusTextChoice() const { return m_statusText; }
    QCheckBox* coverLookupCheck() const { return m_coverLookup; }
    QLabel* coverLookupNote() const { return m_coverNote; }
    QCheckBox* notificationsCheck() const { return m_notifications; }
    QComboBox* wheelChoice() const { return m_wheel; }
    // None where the desktop offers no start at login.
    QCheckBox* startAtLoginCheck() const { return m_startAtLoginCheck; }

protected:
    bool event(QEvent* event) override;

private:
    QWidget* makePlayersSection();
    QWidget* makeStatusItemSection();
    QWidget* makeCoverArtSection(const QString& catalogueUrl);
    QWidget* makeNotificationsSection();
    QWidget* makeWheelSection();
    QWidget* makeStartAtLoginSection();

    // Every control from the settings in effect.
    void showSettings();
    void showPlayers();
    void showStartAtLogin();
    void playerTicked(QListWidgetItem* item);
    // Saves the settings in effect as `edit` changes them.
    void change(const std::function<void(VellumSettings&)>& edit);

    SettingsFile& m_settings;
    std::shared_ptr<PlayerDirectory> m_directory;
    std::shared_ptr<StartAtLogin> m_startAtLogin;
    QListWidget* m_players = nullptr;
    QComboBox* m_statusText = nullptr;
    QCheckBox* m_coverLookup = nullptr;
    QLabel* m_coverNote = nullptr;
    QCheckBox* m_notifications = nullptr;
    QComboBox* m_wheel = nullptr;
    QCheckBox* m_startAtLoginCheck = nullptr;
};
