#pragma once

#include <QByteArray>
#include <QImage>
#include <QObject>

#include <optional>

// The embedded-artwork decoder's half that lives on the decoding thread: decodes the texts
// it is handed, one at a time, at the display edge last set, and says what each came to.
class EmbeddedArtworkWorker : public QObject {
    Q_OBJECT

public:
    // Lowers the calling thread's scheduling weight: the decoding thread's, once started.
    static void yieldToTheRestOfTheProcess();

    void setDisplayEdge(int pixels) { m_displayEdge = pixels; }
    void decode(quint64 request, const QByteArray& base64);

signals:
    // The cover of `request`; none when its text is not base64 of an image.
    void decoded(quint64 request, const std::optional<QImage>& artwork);

private:
    int m_displayEdge = 0;
};
