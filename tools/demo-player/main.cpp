// The demo player: an MPRIS media player with a made-up playlist and no sound, standing in
// for the TIDAL app where it is not installed.

#include "DemoPlayer.h"
#include "DemoPlaylist.h"
#include "DemoWindow.h"
#include "MprisService.h"
#include "QuitOnTermination.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QTemporaryDir>

#include <optional>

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

    QuitOnTermination quitOnTermination;  // so that the covers' temporary directory is removed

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
