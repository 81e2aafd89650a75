// The demo player: an MPRIS media player with a made-up playlist and no sound, standing in
// for the TIDAL app where it is not installed, or, by its profile, for a TIDAL client.

#include "DemoPlayer.h"
#include "DemoPlaylist.h"
#include "DemoWindow.h"
#include "MprisService.h"
#include "QuitOnTermination.h"
#include "StateReport.h"
#include "TidalOnBus.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QTemporaryDir>

#include <cstdio>
#include <optional>

int main(int argc, char** argv)
{
    // Comes before the parser and the window: process() reads the application's arguments, and
    // widgets need a QApplication.
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("demo-player"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("A silent MPRIS media player with a made-up playlist."));
    parser.addHelpOption();
    // The last argument is the default, so value() gives "demo" when the option is absent and the
    // lookup below needs no case of its own.
    const QCommandLineOption profileOption(QStringLiteral("profile"),
        QStringLiteral("Show itself on the bus as demo (itself), tidal-hifi or high-tide: that client's names, "
                       "track ids, cover addresses and properties."),
        QStringLiteral("name"), QStringLiteral("demo"));
    const QCommandLineOption instanceOption(QStringLiteral("instance"),
        QStringLiteral("Bus name org.mpris.MediaPlayer2.<name> (default: the profile's)."), QStringLiteral("name"));
    const QCommandLineOption desktopEntryOption(QStringLiteral("desktop-entry"),
        QStringLiteral("The DesktopEntry property (default: the profile's)."), QStringLiteral("id"));
    const QCommandLineOption identityOption(QStringLiteral("identity"),
        QStringLiteral("The Identity property (default: the profile's)."), QStringLiteral("text"));
    const QCommandLineOption artUrlBaseOption(QStringLiteral("art-url-base"),
        QStringLiteral("With the tidal-hifi profile, covers are addressed <URL>/<album id>.jpg."),
        QStringLiteral("URL"), QStringLiteral("https://resources.tidal.com/images/vellum-demo"));
    const QCommandLineOption playOption(QStringLiteral("play"), QStringLiteral("Start playing at launch."));
    const QCommandLineOption emptyOption(QStringLiteral("empty"),
        QStringLiteral("Start with an empty playlist: a player with no track."));
    const QCommandLineOption hiddenOption(QStringLiteral("hidden"), QStringLiteral("Do not show the window."));
    const QCommandLineOption cannotRaiseOption(QStringLiteral("cannot-raise"),
        QStringLiteral("Say on the bus that the player cannot bring its window forward (CanRaise false)."));
    const QCommandLineOption noMprisOption(QStringLiteral("no-mpris"),
        QStringLiteral("Do not publish the player on the bus; only the window's Playback menu controls it."));
    const QCommandLineOption printStateOption(QStringLiteral("print-state"),
        QStringLiteral("Print the state (title, status, shuffle, track id) as a JSON line at start and on every change."));
    const QCommandLineOption unlessTidalRunsOption(QStringLiteral("unless-tidal-runs"),
        QStringLiteral("Exit at once, saying so, when a player that Vellum takes for TIDAL is on the session bus."));
    const QCommandLineOption coverDirOption(QStringLiteral("cover-dir"),
        QStringLiteral("Where to write the covers (default: a temporary directory removed at exit)."),
        QStringLiteral("dir"));
    parser.addOptions({profileOption, instanceOption, desktopEntryOption, identityOption, artUrlBaseOption, playOption,
        emptyOption, hiddenOption, cannotRaiseOption, noMprisOption, printStateOption, unlessTidalRunsOption, coverDirOption});
    // Ends the program itself on --help or an unknown option, so nothing below runs then.
    parser.process(app);
    // Checked before the profile is looked up and before any cover directory is made. Finding
    // TIDAL counts as success (exit code 0); when the bus cannot be reached the search finds
    // nothing and start-up goes on.
    if (parser.isSet(unlessTidalRunsOption)) {
        if (const std::optional<QString> tidal = tidalPlayerOnBus(QDBusConnection::sessionBus(), TidalIdentities::forUser())) {
            std::printf("demo-player: TIDAL is on the session bus (%s); not starting\n", qUtf8Printable(*tidal));
            return 0;
        }
    }
    const std::optional<MprisProfile> profile = mprisProfileNamed(parser.value(profileOption));
    if (!profile) {
        qCritical("demo-player: no profile named \"%s\" (demo, tidal-hifi or high-tide)",
            qUtf8Printable(parser.value(profileOption)));
        return 2;
    }
    // The profile supplies the names and single options replace them: --profile tidal-hifi
    // --instance test gives the bus name org.mpris.MediaPlayer2.test, while DesktopEntry stays
    // tidal-hifi. isSet() decides, so an option given with an empty value still replaces the
    // profile's.
    MprisIdentity identity = MprisIdentity::of(*profile);
    if (parser.isSet(instanceOption))
        identity.instance = parser.value(instanceOption);
    if (parser.isSet(desktopEntryOption))
        identity.desktopEntry = parser.value(desktopEntryOption);
    if (parser.isSet(identityOption))
        identity.identity = parser.value(identityOption);
    // Set from the option alone, whatever the profile says.
    identity.canRaise = !parser.isSet(cannotRaiseOption);

    QuitOnTermination quitOnTermination;  // so that the covers' temporary directory is removed

    // Declared before the player, so the directory outlives it and is removed only when main
    // returns. It stays unset when --cover-dir names a directory, which is therefore kept.
    std::optional<QTemporaryDir> temporaryCovers;
    QString coverDirectory = parser.value(coverDirOption);
    if (coverDirectory.isEmpty()) {
        temporaryCovers.emplace();
        coverDirectory = temporaryCovers->path();
    }

    DemoPlayer player(parser.isSet(emptyOption)
            ? std::vector<DemoTrack>{}
            : makeDemoPlaylist(coverDirectory, *profile, parser.value(artUrlBaseOption)));
    // The order of declaration matters: locals are destroyed in reverse, so the window goes first,
    // then the service, which withdraws from the bus and still uses the player, and the player
    // last.
    MprisService service(&player, identity);
    DemoWindow window(&player);
    window.setWindowTitle(identity.identity);
    QObject::connect(&service, &MprisService::raiseRequested, &window, &DemoWindow::showAndRaise);
    // Quit from the bus ends the event loop rather than the process, so main returns normally and
    // the locals above are cleaned up.
    QObject::connect(&service, &MprisService::quitRequested, &app, &QCoreApplication::quit);

    // Playing starts before the state report and before publishing. The first JSON line therefore
    // already shows the result, and no PropertiesChanged is sent for it, since the service
    // connects to the player only in publish(); clients read the state instead.
    if (parser.isSet(playOption))
        player.play();
    if (parser.isSet(printStateOption))
        reportStateChanges(player);
    // With --no-mpris publish() is not called at all, and the service stays idle until its
    // destructor, which then has nothing to undo. On failure publish() has already logged the
    // cause, and the exit code 1 differs from the 2 for an unknown profile.
    if (!parser.isSet(noMprisOption) && !service.publish(QDBusConnection::sessionBus())) {
        qCritical("demo-player: cannot publish the player on the session bus");
        return 1;
    }
    // A hidden window still exists, so a Raise from the bus reaches showAndRaise() even with
    // --hidden.
    if (!parser.isSet(hiddenOption))
        window.show();
    return app.exec();
}
