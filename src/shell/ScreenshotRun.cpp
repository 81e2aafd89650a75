#include "ScreenshotRun.h"

#include "AppDelegate.h"
#include "KeyablePanel.h"
#include "PreferencesWindow.h"
#include "ShellLogging.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

#include <cstdio>

namespace {

constexpr int waitForCoverMs = 15000;
constexpr int buttonMargin = 4;  // pixels of the status area around the button

}  // namespace

ScreenshotRun::ScreenshotRun(AppDelegate& delegate, QString directory, QObject* parent)
    : QObject(parent)
    , m_delegate(delegate)
    , m_directory(std::move(directory))
{
    m_deadline.setSingleShot(true);
    m_deadline.setInterval(waitForCoverMs);
    connect(&m_deadline, &QTimer::timeout, this, &ScreenshotRun::shoot);
}

void ScreenshotRun::start()
{
    // The panel it saves shows the large cover, when one comes in time.
    m_delegate.store().setLargeCoversWanted(true);
    connect(&m_delegate.store(), &NowPlayingStore::changed, this, &ScreenshotRun::shootWhenReady, Qt::QueuedConnection);
    m_deadline.start();
    shootWhenReady();
}

void ScreenshotRun::shootWhenReady()
{
    const NowPlayingStore& store = m_delegate.store();
    if (store.now().title && store.artwork())
        shoot();
}

void ScreenshotRun::shoot()
{
    if (m_done)
        return;
    m_done = true;
    m_deadline.stop();
    if (!QDir().mkpath(m_directory)) {
        qCWarning(vellumShell, "cannot make %s", qUtf8Printable(m_directory));
        QCoreApplication::exit(1);
        return;
    }
    m_delegate.openPanel();
    const bool panelSaved = save(m_delegate.panel()->grab(), QStringLiteral("panel.png"));

    StatusItem* item = m_delegate.statusItem();
    QScreen* screen = QGuiApplication::primaryScreen();
    if (item && item->hasButton() && screen) {
        if (const std::optional<QRect> button = item->buttonRect(); button && button->width() > 1) {
            const QRect area = button->adjusted(-buttonMargin, -buttonMargin, buttonMargin, buttonMargin);
            save(screen->grabWindow(0, area.x(), area.y(), area.width(), area.height()),
                QStringLiteral("status-item.png"));
        }
    }
    m_delegate.closePanel();

    m_delegate.openPreferences();
    if (PreferencesWindow* preferences = m_delegate.preferences()) {
        save(preferences->grab(), QStringLiteral("preferences.png"));
        preferences->close();
    }
    QCoreApplication::exit(panelSaved ? 0 : 1);
}

bool ScreenshotRun::save(const QPixmap& pixmap, const QString& name)
{
    const QString path = QDir(m_directory).absoluteFilePath(name);
    if (pixmap.isNull() || !pixmap.save(path, "PNG")) {
        qCWarning(vellumShell, "cannot save %s", qUtf8Printable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    std::fflush(stdout);
    return true;
}
