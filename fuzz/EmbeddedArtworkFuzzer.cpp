// The cover that payloads carry: strict base64 decoding, then decodeArtwork on whatever
// image bytes come out. Input that is not base64 is taken as the image bytes themselves,
// so that image seeds reach the decoders directly; those bytes also go through base64
// and back. Besides crashes, it checks the base64 decoder against Qt's and the edge limit
// on every decoded image.

#include "ArtworkDecoding.h"
#include "Base64.h"
#include "QuietQt.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

void decodeImage(const QByteArray& bytes)
{
    const std::optional<QImage> image = decodeArtwork(bytes);
    if (image && (image->isNull() || image->width() > maxArtworkEdge || image->height() > maxArtworkEdge))
        fail("an image beyond the edge limit came through");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    silenceQtMessages();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (const std::optional<QByteArray> bytes = decodeStrictBase64(text)) {
        const QByteArray input(text.data(), qsizetype(text.size()));
        const auto byQt = QByteArray::fromBase64Encoding(input, QByteArray::AbortOnBase64DecodingErrors);
        if (!byQt || *byQt != *bytes)
            fail("strict base64 decoding differs from Qt's");
        decodeImage(*bytes);
        return 0;
    }
    const QByteArray bytes(text.data(), qsizetype(text.size()));
    const QByteArray encoded = bytes.toBase64();
    if (decodeStrictBase64({encoded.constData(), std::size_t(encoded.size())}) != bytes)
        fail("bytes did not survive base64 and back");
    decodeImage(bytes);
    return 0;
}
