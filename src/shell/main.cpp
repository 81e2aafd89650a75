// vellum: the status button and floating player panel for TIDAL.

#include "AccessibilityConsent.h"
#include "AppDelegate.h"
#include "CommandLine.h"
#include "LinuxDesktop.h"
#include "LinuxStatusItem.h"
#include "QuitOnBusLoss.h"
#include "QuitOnTermination.h"
#include "Resources.h"
#include "ScreenshotRun.h"
#include "SettingsFile.h"
#include "ShellLogging.h"
#include "SingleInstance.h"
#include "StartUpHold.h"
#include "Translations.h"
#include "VellumConfig.h"
#include "VellumIdentity.h"
#include "VellumMessages.h"
#include "WaylandDesktop.h"
#include "WaylandSession.h"
#include "X11PaintUpload.h"
#include "XInputMouseMonitor.h"

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QTimer>

#include <malloc.h>

#include <cstdio>

#include <memory>
#include <optional>

namespace {

// The application entry: one delegate, made with the application and living as long as it.
class VellumApp {
public:
    VellumApp(const QString& iconThemePath, DesktopServices desktop, SettingsFile& settings)
        : delegate(services(iconThemePath, std::move(desktop), settings))
    {
    }

    AppDelegate delegate;

private:
    static AppDelegate::Services services(const QString& iconThemePath, DesktopServices desktop, SettingsFile& settings)
    {
        return {
            .desktop = std::move(desktop),
            .makeStatusItem =
                [iconThemePath] {
                    auto item = std::make_unique<LinuxStatusItem>();
                    item->setIconThemePath(iconThemePath);
                    return item;
                },
            .addGlobalMouseMonitor = &XInputMouseMonitor::install,
            .mouseLocation = [] { return QCursor::pos(); },
            .panelFocus = WaylandSession::isWaylandSession(WaylandSession::Environment::ofProcess())
                ? KeyablePanel::Focus::whileOpen
                : KeyablePanel::Focus::never,
            .settings = &settings,
        };
    }
};

}  // namespace

int main(int argc, char** argv)
{
    VellumMessages::install();
    // Decoded covers (about 10 MB each at 1600 px) always get pages of their own, returned
    // to the system when freed; glibc would otherwise move them into the heap after the
    // first one, where they linger.
    mallopt(M_MMAP_THRESHOLD, 1024 * 1024);

    const CommandLine::Request request = CommandLine::readProcessArguments(argc, argv);
    if (request.exitStatus)
        return *request.exitStatus;
    const std::optional<QString>& screenshots = request.screenshotDirectory;

    WaylandSession::chooseQtPlatform();
    X11PaintUpload::preferRequestsOverSharedMemory();
    QApplication application(argc, argv);
    QApplication::setApplicationName(VellumIdentity::applicationName);
    QApplication::setDesktopFileName(VellumIdentity::applicationId);
    QApplication::setQuitOnLastWindowClosed(false);  // the panel hides; Vellum stays in the status area
    const Translations translations;
    WaylandSession::reportPanelPlacement();

    // Before anything starts (the store would start the adapter): a second copy asks the
    // first to show its panel, and leaves. The first takes such requests from here on, and
    // opens its panel for one once it has a panel.
    SingleInstance::Start instance = SingleInstance::start();
    if (instance.claim == SingleInstance::Claim::alreadyTaken) {
        std::puts("Vellum is already running; opening its panel.");
        std::fflush(stdout);
        if (SingleInstance::activateRunning())
            return 0;
        qCWarning(vellumShell, "the running copy did not answer.");
        return 1;
    }
    StartUpHold::waitWhileTestsHold(QDBusConnection::sessionBus());

    QuitOnTermination quitOnTermination;
    QuitOnBusLoss quitOnBusLoss(QDBusConnection::sessionBus());
    // A window, so it lives here, outside the services, which refer to it and go first.
    const auto consent = std::make_shared<ConsentDialog>();
    const WaylandDesktop::Following workArea;
    SettingsFile settings(VellumConfig::path());
    int result = 0;
    {
        // The desktop services hold D-Bus watchers: they go with the app, before the application.
        VellumApp app(QDir(resourceDirectory()).filePath(QStringLiteral("icons")),
            LinuxDesktop::services(QDBusConnection::sessionBus(), consent, &settings), settings);
        std::optional<ScreenshotRun> screenshotRun;
        QTimer::singleShot(0, &app.delegate, [&] {
            app.delegate.applicationDidFinishLaunching();
            if (instance.activation)
                instance.activation->setHandler([&app] { app.delegate.openPanel(); });
            if (screenshots) {
                screenshotRun.emplace(app.delegate, *screenshots);
                screenshotRun->start();
            }
        });
        result = QApplication::exec();
        instance.activation.reset();  // it opens this app's panel: it goes first
    }
    return result;
}
