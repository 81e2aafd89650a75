#pragma once

#include <QProcess>

// Ends a helper program: SIGTERM, and SIGKILL when it has not gone within 10 s.
inline void endProcess(QProcess& process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}
