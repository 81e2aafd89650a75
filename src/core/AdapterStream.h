#pragma once

#include "AdapterClient.h"
#include "AdapterCommandQueue.h"
#include "StreamDecoder.h"

#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QTimer>

// The adapter client's half that lives on the adapter thread: the stream process, its
// output, its end and the restart timer, and the command processes, one at a time.
// Everything here runs on that thread, and nothing here waits for a process: starts and
// ends arrive as signals, so the stream's output is read meanwhile.
class AdapterStream : public QObject {
    Q_OBJECT

public:
    AdapterStream(QString perl, QStringList arguments, AdapterClient::PayloadHandler onPayload);

    void start();
    void stop();
    // Stops, drops the commands waiting, and ends every process still running (streams, a
    // command) before the thread goes away.
    void shutdown();
    // Runs the adapter in command mode once the command before has ended (see
    // AdapterCommandQueue for which commands wait and which join one that waits).
    void runCommand(AdapterCommandQueue::Kind kind, const QStringList& arguments);

signals:
    void started(qint64 pid);
    void ended();
    void commandStarted(const QStringList& arguments, bool launched);

private:
    void launch();
    void readOutput(QProcess* process);
    void processEnded(QProcess* process);
    void startNextCommand();
    void commandEnded(QProcess* process);

    const QString m_perl;
    const QStringList m_arguments;
    const AdapterClient::PayloadHandler m_onPayload;
    QPointer<QProcess> m_streamProcess;  // the current stream; a stopped one lingers until it ends
    StreamDecoder m_decoder;
    QTimer m_restartTimer;
    bool m_stopped = false;
    AdapterCommandQueue m_commands;
    QTimer m_commandDeadline;  // ends a command that runs too long, so the next can run
    QPointer<QProcess> m_command;  // the command running
};
