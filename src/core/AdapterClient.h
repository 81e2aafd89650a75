#pragma once

#include "Payload.h"
#include "PlayerCommand.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QThread>

#include <functional>
#include <memory>
#include <optional>

class AdapterStream;

// The link to the now-playing adapter: runs it in stream mode as a long-lived child
// process, hands every payload it prints to a callback, restarts it two seconds after it
// ends (unless stopped), and runs it briefly in command mode to send a playback command:
// one command process at a time, the commands that come meanwhile waiting, one of each
// kind (AdapterCommandQueue).
//
// The stream process, its output handling and the restart timer live on the client's own
// adapter thread; the callback runs there, never on the caller's thread. The public
// members are called from the thread that made the client.
class AdapterClient : public QObject {
    Q_OBJECT

public:
    using PayloadHandler = std::function<void(const Payload&)>;

    static constexpr const char* perlPath = "/usr/bin/perl";
    static constexpr int restartDelayMs = 2000;
    // A command process still running after this long is killed, so that the commands
    // waiting behind it run: one that takes longer waits on a player that does not answer.
    static constexpr int commandTimeoutMs = 5000;

    // No client when the adapter directory, its "mediaremote-adapter.pl" or its
    // "MediaRemoteAdapter.framework" is missing. Starts no process. `perl` is the
    // interpreter, replaceable only so that tests can make the launch fail.
    static std::unique_ptr<AdapterClient> create(PayloadHandler onPayload, const QString& adapterDirectory,
        const QString& perl = QString::fromLatin1(perlPath));
    // Ends the stream process: terminated, and killed if it has not ended within a second.
    ~AdapterClient() override;

    void startStream();
    // Asks the stream process to terminate and returns without waiting; no restart follows.
    void stop();
    // Ends the stream process, as stop() does, and starts a new one at once.
    void restartStream();
    // Runs the adapter once in command mode, once the command before has ended, unless the
    // same command already waits; returns at once, fire-and-forget.
    void send(PlayerCommand command);
    // Runs the adapter once in command mode, like `send`, to move the player to `position`
    // seconds (brought within TrackTime's range) into the track `trackId` (the record's
    // item identifier; none: whichever plays). A seek that waits is replaced by the newer.
    void seek(double position, const std::optional<QString>& trackId);

    const QString& perl() const { return m_perl; }
    const QString& scriptPath() const { return m_scriptPath; }
    const QString& frameworkPath() const { return m_frameworkPath; }
    QStringList streamArguments() const;
    QStringList commandArguments(PlayerCommand command) const;
    QStringList seekArguments(double position, const std::optional<QString>& trackId) const;
    // `position` as `seek` takes it: brought within TrackTime's range, so that the adapter
    // takes every position Vellum sends, in decimal seconds to the millisecond.
    static QString positionArgument(double position);

signals:
    // A stream process has started (pid) or ended. For diagnostics and tests.
    void streamStarted(qint64 pid);
    void streamEnded();
    // A command process was started (or failed to start), one after another.
    void commandStarted(const QStringList& arguments, bool launched);

private:
    AdapterClient(QString perl, QString scriptPath, QString frameworkPath, PayloadHandler onPayload);
    void runCommand(std::optional<PlayerCommand> kind, const QStringList& arguments);

    const QString m_perl;
    const QString m_scriptPath;
    const QString m_frameworkPath;
    QThread m_thread;
    AdapterStream* m_stream;  // lives on m_thread, deleted when it finishes
};
