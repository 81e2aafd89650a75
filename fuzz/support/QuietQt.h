#pragma once

#include <QtGlobal>

// Qt warns about much of what the fuzzers feed it (invalid object paths, broken images).
// Those lines are expected and would bury the fuzzer's own output, so they are dropped.
inline void silenceQtMessages()
{
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
}
