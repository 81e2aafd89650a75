#pragma once

#include "VellumSettings.h"

#include <QFileSystemWatcher>
#include <QObject>
#include <QTimer>

// The user's settings as the running program follows them: read from the file at once,
// read again whenever the file changes (a hand edit, another program, an editor that
// replaces the file), and written when the user changes them here. The file is watched
// through inotify, with its folder, which is what sees a file replaced or made; nothing
// polls. Main thread.
class SettingsFile : public QObject {
    Q_OBJECT

public:
    explicit SettingsFile(QString path, QObject* parent = nullptr);

    const QString& path() const { return m_path; }
    const VellumSettings& settings() const { return m_settings; }

    // Takes `settings` as the user's from now on, and writes them to the file. They last
    // until Vellum quits even when the file cannot be written (which says so in one line).
    void save(const VellumSettings& settings);

signals:
    // The settings changed, here or in the file; `before` is what they were.
    void changed(const VellumSettings& settings, const VellumSettings& before);

private:
    void watch();
    void reread();
    void take(const VellumSettings& settings);

    QString m_path;
    VellumSettings m_settings;
    QFileSystemWatcher m_watcher;
    // An edit arrives as a burst of events (truncate, write, rename, the lock file): it is
    // read once they are over.
    QTimer m_settle;
};
