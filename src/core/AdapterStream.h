#pragma once

#include "AdapterClient.h"
#include "StreamDecoder.h"

#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QTimer>

// The adapter client's half that lives on the adapter thread: the stream process, its
// output, its end and the restart timer. Everything here runs on that thread.
class AdapterStream : public QObject {
    Q_OBJECT

public:
    AdapterStream(QString perl, QStringList arguments, AdapterClient::PayloadHandler onPayload);

    void start();
    void stop();
    // Stops, and ends every stream process still running before the thread goes away.
    void shutdown();
    void runCommand(const QStringList& arguments);

signals:
    void started(qint64 pid);
    void ended();
    void commandStarted(const QStringList& arguments, bool launched);

private:
    void launch();
    void readOutput(QProcess* process);
    void processEnded(QProcess* process);

    const QString m_perl;
    const QStringList m_arguments;
    const AdapterClient::PayloadHandler m_onPayload;
    QPointer<QProcess> m_streamProcess;  // the current stream; a stopped one lingers until it ends
    StreamDecoder m_decoder;
    QTimer m_restartTimer;
    bool m_stopped = false;
};
