/*
 * Splits Qt's log messages by category: those under "vellum." become single lines on standard
 * error, prefixed according to severity, and the rest go to the handler that install() replaced
 * and kept in qtOutput.
 */
#include "VellumMessages.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <cstdio>
#include <cstring>

namespace {

QtMessageHandler qtOutput = nullptr;

bool isVellums(const QMessageLogContext& context)
{
    return context.category != nullptr && std::strncmp(context.category, "vellum.", 7) == 0;
}

void writeMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (!isVellums(context)) {
        qtOutput(type, context, message);
        return;
    }
    const bool detail = type == QtDebugMsg || type == QtInfoMsg;
    // One write per line, so that lines said on several threads at once stay whole.
    const QByteArray line =
        (detail ? QByteArray(context.category) + ": " : QByteArray("Vellum: ")) + message.toUtf8() + '\n';
    std::fwrite(line.constData(), 1, std::size_t(line.size()), stderr);
    std::fflush(stderr);
}

}  // namespace

namespace VellumMessages {

void install()
{
    const QtMessageHandler previous = qInstallMessageHandler(writeMessage);
    // On a second call the previous handler is writeMessage itself; keeping it would make other
    // categories' messages recurse without end.
    if (previous != writeMessage)
        qtOutput = previous;
}

}  // namespace VellumMessages
