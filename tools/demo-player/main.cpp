// The demo player: an MPRIS media player with a made-up playlist and no sound, standing in
// for the TIDAL app where it is not installed.

#include "DemoPlayer.h"
#include "DemoPlaylist.h"
#include "DemoWindow.h"
#include "MprisService.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QSocketNotifier>
#include <QTemporaryDir>

#include <csignal>
#include <fcntl.h>
#include <optional>
#include <unistd.h>

namespace {

int terminationPipe[2] = {-1, -1};

void onTerminationSignal(int)
{
    const char byte = 0;
    [[maybe_unused]] const auto written = ::write(terminationPipe[1], &byte, 1);
}

// SIGINT and SIGTERM end the event loop, so that the covers' temporary directory is removed.
void quitOnTerminationSignals(QCoreApplication& app)
{
    if (::pipe2(terminationPipe, O_CLOEXEC) != 0)
        return;
    auto* notifier = new QSocketNotifier(terminationPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, &QCoreApplication::quit);
    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("demo-player"));

    MprisIdentity identity;
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("A silent MPRIS media player with a made-up playlist."));
    parser.addHelpOption();
    const QCommandLineOption instanceOption(QStringLiteral("instance"),
        QStringLiteral("Bus name org.mpris.MediaPlayer2.<name>."), QStringLiteral("name"), identity.instance);
    const QCommandLineOption desktopEntryOption(QStringLiteral("desktop-entry"),
        QStringLiteral("The DesktopEntry property."), QStringLiteral("id"), identity.desktopEntry);
    const QCommandLineOption identityOption(QStringLiteral("identity"), QStringLiteral("The Identity property."),
        QStringLiteral("text"), identity.identity);
    const QCommandLineOption playOption(QStringLiteral("play"), QStringLiteral("Start playing at launch."));
    const QCommandLineOption emptyOption(QStringLiteral("empty"),
        QStringLiteral("Start with an empty playlist: a player with no track."));
    const QCommandLineOption hiddenOption(QStringLiteral("hidden"), QStringLiteral("Do not show the window."));
    const QCommandLineOption coverDirOption(QStringLiteral("cover-dir"),
        QStringLiteral("Where to write the covers (default: a temporary directory removed at exit)."),
        QStringLiteral("dir"));
    parser.addOptions(
        {instanceOption, desktopEntryOption, identityOption, playOption, emptyOption, hiddenOption, coverDirOption});
    parser.process(app);
    identity.instance = parser.value(instanceOption);
    identity.desktopEntry = parser.value(desktopEntryOption);
    identity.identity = parser.value(identityOption);

    quitOnTerminationSignals(app);

    std::optional<QTemporaryDir> temporaryCovers;
    QString coverDirectory = parser.value(coverDirOption);
    if (coverDirectory.isEmpty()) {
        temporaryCovers.emplace();
        coverDirectory = temporaryCovers->path();
    }

    DemoPlayer player(parser.isSet(emptyOption) ? std::vector<DemoTrack>{} : makeDemoPlaylist(coverDirectory));
    MprisService service(&player, identity);
    DemoWindow window(&player);
    window.setWindowTitle(identity.identity);
    QObject::connect(&service, &MprisService::raiseRequested, &window, &DemoWindow::showAndRaise);
    QObject::connect(&service, &MprisService::quitRequested, &app, &QCoreApplication::quit);

    if (parser.isSet(playOption))
        player.play();
    if (!service.publish(QDBusConnection::sessionBus())) {
        qCritical("demo-player: cannot publish the player on the session bus");
        return 1;
    }
    if (!parser.isSet(hiddenOption))
        window.show();
    return app.exec();
}
