#include "SwayIpcFraming.h"

#include <algorithm>
#include <cstring>

namespace SwayIpcFraming {

namespace {

constexpr QByteArrayView magic("i3-ipc");
constexpr qsizetype headerLength = magic.size() + 2 * qsizetype(sizeof(quint32));

quint32 wordAt(QByteArrayView bytes, qsizetype at)
{
    quint32 word = 0;
    std::memcpy(&word, bytes.data() + at, sizeof word);
    return word;
}

// The payload length announced by the header at the start of `bytes`, which holds one.
quint32 announcedLength(QByteArrayView bytes)
{
    return wordAt(bytes, magic.size());
}

}  // namespace

QByteArray message(quint32 type, QByteArrayView payload)
{
    QByteArray bytes;
    bytes.reserve(headerLength + payload.size());
    bytes.append(magic);
    const auto length = quint32(payload.size());
    bytes.append(reinterpret_cast<const char*>(&length), sizeof length);
    bytes.append(reinterpret_cast<const char*>(&type), sizeof type);
    bytes.append(payload);
    return bytes;
}

Reader::Result Reader::read(QByteArrayView bytes)
{
    Result result;
    if (m_fault != Fault::none) {
        result.fault = m_fault;
        return result;
    }
    // Where nothing is pending, complete messages are read straight from `bytes`.
    const bool fromPending = !m_pending.isEmpty();
    if (fromPending)
        m_pending.append(bytes);
    const QByteArrayView stream = fromPending ? QByteArrayView(m_pending) : bytes;

    qsizetype at = 0;
    for (;;) {
        const QByteArrayView rest = stream.sliced(at);
        const qsizetype magicSeen = std::min(rest.size(), magic.size());
        if (rest.first(magicSeen) != magic.first(magicSeen)) {
            result.fault = Fault::notSway;
            break;
        }
        if (rest.size() < headerLength)
            break;
        const quint32 length = announcedLength(rest);
        if (length > largestPayload) {
            result.fault = Fault::tooLarge;
            break;
        }
        if (rest.size() - headerLength < qsizetype(length))
            break;
        result.messages.push_back({wordAt(rest, magic.size() + qsizetype(sizeof length)),
            rest.sliced(headerLength, length).toByteArray()});
        at += headerLength + length;
    }

    if (result.fault != Fault::none) {
        m_fault = result.fault;
        m_pending = QByteArray();
        return result;
    }
    // Only the unfinished message is kept, in memory of its own: a large message read
    // before it leaves no capacity behind.
    if (fromPending && at == 0) {
        // Still the same unfinished message: room for all of it once its length is known.
        if (m_pending.size() >= headerLength)
            m_pending.reserve(headerLength + announcedLength(m_pending));
        return result;
    }
    const QByteArrayView tail = stream.sliced(at);
    QByteArray kept;
    if (!tail.isEmpty()) {
        kept.reserve(tail.size() >= headerLength ? headerLength + announcedLength(tail) : headerLength);
        kept.append(tail);
    }
    m_pending = std::move(kept);
    return result;
}

}  // namespace SwayIpcFraming
