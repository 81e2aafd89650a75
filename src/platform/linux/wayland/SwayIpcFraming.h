#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

// sway's IPC framing: the magic "i3-ipc", the payload's length and the message type, both
// 32 bits in the machine's byte order, then the payload. Pure: bytes in, messages out.
namespace SwayIpcFraming {

// The largest payload read. What Vellum asks of sway (the workspaces, a command's result)
// and the events it follows are kilobytes; sway's largest reply of any kind, the whole tree
// of a busy session, is a few MiB at most. Anything larger is not sway speaking.
inline constexpr quint32 largestPayload = 4 * 1024 * 1024;

struct Message {
    quint32 type = 0;
    QByteArray payload;
    friend bool operator==(const Message&, const Message&) = default;
};

// `payload` framed as a message of `type`.
QByteArray message(quint32 type, QByteArrayView payload = {});

// Reads a stream of messages as it arrives, in pieces of any size.
class Reader {
public:
    enum class Fault {
        none,
        notSway,   // the stream does not start a message with the magic
        tooLarge,  // a message announces a payload larger than largestPayload
    };

    struct Result {
        QList<Message> messages;  // those completed, in order (before a fault, if any)
        Fault fault = Fault::none;
    };

    // Takes the next `bytes` of the stream. After a fault the reader takes nothing more: the
    // stream has lost its framing for good.
    Result read(QByteArrayView bytes);

    // The bytes held for a message not complete yet, and the memory holding them: between
    // messages both are none, so one large message leaves nothing allocated behind it.
    qsizetype pendingBytes() const { return m_pending.size(); }
    qsizetype pendingCapacity() const { return m_pending.capacity(); }

private:
    QByteArray m_pending;
    Fault m_fault = Fault::none;
};

}  // namespace SwayIpcFraming
