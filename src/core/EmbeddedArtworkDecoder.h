#pragma once

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QString>
#include <QThread>

#include <functional>
#include <optional>

class EmbeddedArtworkWorker;

// Decodes the covers that payloads carry (base64 of an encoded image) on a thread of its
// own, which runs at a lower scheduling weight than the rest of the process: when a track
// changes, the new title, the status label and the panel's repaint get the processor
// first, and the cover follows a few milliseconds later. Its caller never waits on it.
//
// A track's cover is decoded once, however many payloads carry it. Only the latest request
// counts: one made while an older one is being decoded waits, and a newer one replaces it,
// so at most one cover waits and one is decoded, however fast tracks change. A text that
// does not decode, or another text for the track while the first is still being decoded,
// is tried again.
//
// The decoder lives on the thread that made it, where every decision above is taken; its
// worker (EmbeddedArtworkWorker), on the decoding thread the decoder owns, only decodes.
// Texts cross by queued calls, covers come back by queued signals.
class EmbeddedArtworkDecoder : public QObject {
    Q_OBJECT

public:
    // Called on the thread that made the decoder, with the cover decoded.
    using Delivery = std::function<void(QImage artwork)>;

    EmbeddedArtworkDecoder();
    // Waits for a decode in progress; a request still waiting is dropped, and no delivery
    // is made any more.
    ~EmbeddedArtworkDecoder() override;

    // Asks for `trackKey`'s cover from its base64 text, unless the track's cover was
    // decoded already or this text is being decoded; `deliver` gets it if it decodes.
    // Returns whether the request was taken. The text is shared, not copied.
    bool request(const QString& trackKey, const QByteArray& base64, Delivery deliver);
    // No TIDAL track shows any more: its cover is decoded again if it comes back. A cover
    // already asked for is still delivered; whoever receives it decides whether it fits.
    void forget();
    // Whether nothing waits and nothing is being decoded: every delivery asked for made.
    bool isIdle() const { return !m_decoding && !m_waiting; }
    // Covers are decoded from then on with their shorter side at most `pixels` (as
    // decodeArtwork's display edge); 0, the default, keeps their size.
    void setDisplayEdge(int pixels);

private:
    struct Request {
        quint64 number;
        QByteArray base64;
        Delivery deliver;
    };
    // The track whose cover was decoded or has been asked for.
    struct Claim {
        QString trackKey;
        quint64 request;    // the latest request made for it
        QByteArray base64;  // that request's text, until it is decoded
        bool decoded;
    };

    void start(Request request);
    void decoded(quint64 request, const std::optional<QImage>& artwork);

    quint64 m_lastRequest = 0;
    std::optional<Claim> m_claim;
    std::optional<Request> m_decoding;  // its text handed to the worker
    std::optional<Request> m_waiting;
    QThread m_thread;
    EmbeddedArtworkWorker* m_worker;  // lives on m_thread, deleted when it finishes
};
