#include "SettingsFile.h"

#include "IdentityLogging.h"

#include <QDir>
#include <QFileInfo>

#include <utility>

namespace {

// Long enough for an editor's save to be over, short enough to feel at once.
constexpr int settleMs = 100;

}  // namespace

SettingsFile::SettingsFile(QString path, QObject* parent)
    : QObject(parent)
    , m_path(std::move(path))
    , m_settings(VellumSettings::read(m_path))
{
    m_settle.setSingleShot(true);
    m_settle.setInterval(settleMs);
    connect(&m_settle, &QTimer::timeout, this, &SettingsFile::reread);
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, &m_settle, qOverload<>(&QTimer::start));
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, &m_settle, qOverload<>(&QTimer::start));
    watch();
}

void SettingsFile::save(const VellumSettings& settings)
{
    if (!settings.write(m_path))
        qCWarning(vellumIdentity, "the change lasts until Vellum quits");
    take(settings);
    watch();  // the folder or the file may be new
}

void SettingsFile::watch()
{
    // The file itself, for writes in place; the nearest folder above it that is there, for
    // a file replaced, made or removed, or a folder made on the way to it.
    QStringList paths;
    const QFileInfo file(m_path);
    if (file.exists())
        paths.append(m_path);
    QString folder = file.absolutePath();
    while (!QFileInfo(folder).isDir() && folder != QDir::rootPath())
        folder = QFileInfo(folder).absolutePath();
    paths.append(folder);
    const QStringList watched = m_watcher.files() + m_watcher.directories();
    for (const QString& path : watched) {
        if (!paths.contains(path))
            m_watcher.removePath(path);
    }
    for (const QString& path : paths) {
        if (!watched.contains(path))
            m_watcher.addPath(path);
    }
}

void SettingsFile::reread()
{
    watch();  // a replaced file is a new one to watch
    take(VellumSettings::read(m_path));
}

void SettingsFile::take(const VellumSettings& settings)
{
    if (settings == m_settings)
        return;
    const VellumSettings before = std::exchange(m_settings, settings);
    qCDebug(vellumIdentity, "settings: %s changed", qUtf8Printable(m_path));
    emit changed(m_settings, before);
}
