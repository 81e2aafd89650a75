// The now-playing helper: follows the media players on the session bus through MPRIS.
//
//   stream [--no-diff] [--debounce=N]   print one JSON line per change of the current player
//   send <n>                            2 play/pause, 4 next, 5 previous, 6 shuffle, 7 repeat
//   seek <seconds> [<track id>]         move to a position in the track (the one playing
//                                       when no track id is given)

#include "AdapterLogging.h"
#include "NowPlayingStream.h"
#include "SendCommand.h"
#include "StandardOutput.h"
#include "StreamDebounce.h"
#include "TidalIdentity.h"
#include "VellumMessages.h"

#include <QCoreApplication>
#include <QDBusConnection>

#include <malloc.h>

#include <csignal>
#include <cstdio>
#include <optional>

namespace {

constexpr int maximumDebounceMs = 60000;

int usage()
{
    std::fputs("usage: stream [--no-diff] [--debounce=MILLISECONDS] | send <command number>"
               " | seek <seconds> [<track id>]\n",
        stderr);
    return 2;
}

int noSessionBus()
{
    qCWarning(vellumAdapter, "no session bus");
    return 1;
}

std::optional<int> debounceOption(const QStringList& options)
{
    int debounceMs = StreamDebounce::defaultMs;
    for (const QString& option : options) {
        if (option == QLatin1String("--no-diff"))
            continue;  // every line carries the full payload anyway
        if (!option.startsWith(QLatin1String("--debounce=")))
            return std::nullopt;
        bool ok = false;
        debounceMs = option.mid(int(sizeof("--debounce=") - 1)).toInt(&ok);
        if (!ok || debounceMs < 0 || debounceMs > maximumDebounceMs)
            return std::nullopt;
    }
    return debounceMs;
}

}  // namespace

int main(int argc, char** argv)
{
    // A reader that goes away shows as a failed write, handled, instead of a signal.
    std::signal(SIGPIPE, SIG_IGN);
    // A new track's cover passes through in a few blocks of hundreds of kilobytes (the file,
    // its base64, the line). At a fixed threshold they get pages of their own, returned to
    // the system when freed; glibc would otherwise raise the threshold past them after the
    // first one freed, and they would linger in the heap (0.8 MB of a 2 MB helper).
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    VellumMessages::install();  // run by hand, its warnings read as Vellum's do
    QCoreApplication app(argc, argv);
    QStringList arguments = app.arguments();
    arguments.removeFirst();
    if (arguments.isEmpty())
        return usage();
    const QString mode = arguments.takeFirst();

    QDBusConnection bus = QDBusConnection::sessionBus();
    if (mode == QLatin1String("send")) {
        if (arguments.size() != 1)
            return usage();
        if (!bus.isConnected())
            return noSessionBus();
        return sendCommand(bus, arguments.first(), &TidalIdentities::forUser);
    }
    if (mode == QLatin1String("seek")) {
        const std::optional<SeekRequest> request = seekRequest(arguments);
        if (!request)
            return usage();
        if (!bus.isConnected())
            return noSessionBus();
        return seekCommand(bus, *request, &TidalIdentities::forUser);
    }
    if (mode != QLatin1String("stream"))
        return usage();
    const std::optional<int> debounceMs = debounceOption(arguments);
    if (!debounceMs)
        return usage();
    if (!bus.isConnected())
        return noSessionBus();
    StandardOutput output;
    QObject::connect(&output, &StandardOutput::closed, &app, [] { QCoreApplication::exit(0); });
    NowPlayingStream stream(bus, TidalIdentities::forUser(), *debounceMs, &output);
    // Vellum starts a new adapter when this one ends; one that stayed would hear nothing.
    QObject::connect(&stream, &NowPlayingStream::busLost, &app, [] {
        qCWarning(vellumAdapter, "the session bus went away");
        QCoreApplication::exit(1);
    });
    qCDebug(vellumAdapter, "stream: following the players on the session bus, %d ms debounce", *debounceMs);
    if (!stream.start()) {
        qCWarning(vellumAdapter, "cannot register the command object on the session bus");
        return 1;
    }
    return app.exec();
}
