#pragma once

#include <QByteArray>
#include <QtGlobal>

// The head of a sway IPC message as sway writes it: the magic "i3-ipc", then the payload's
// length and the message type in the host's byte order. Spelt out here rather than taken
// from the code under test, so that the tests check that code's framing.
inline QByteArray swayIpcHeader(quint32 length, quint32 type)
{
    QByteArray bytes("i3-ipc");
    bytes.append(reinterpret_cast<const char*>(&length), sizeof length);
    bytes.append(reinterpret_cast<const char*>(&type), sizeof type);
    return bytes;
}
