// Decoding cover art that comes from outside: any common format, nothing oversized.

#include "ArtworkDecoding.h"
#include "ArtworkFixture.h"

#include <gtest/gtest.h>

namespace {

TEST(ArtworkDecodingTest, decodesImagesWithinTheEdgeLimit)
{
    const std::optional<QImage> square = decodeArtwork(pngBytes(40, 30));
    ASSERT_TRUE(square);
    EXPECT_EQ(square->size(), QSize(40, 30));
    EXPECT_TRUE(decodeArtwork(pngBytes(maxArtworkEdge, 1)));
}

TEST(ArtworkDecodingTest, refusesOversizedAndUndecodableBytes)
{
    EXPECT_FALSE(decodeArtwork(pngBytes(maxArtworkEdge + 1, 1)));
    EXPECT_FALSE(decodeArtwork(pngBytes(1, maxArtworkEdge + 1)));
    EXPECT_FALSE(decodeArtwork(QByteArray()));
    EXPECT_FALSE(decodeArtwork("<html>not found</html>"));
    EXPECT_FALSE(decodeArtwork(pngBytes(64, 64).left(60)));  // cut short
}

}  // namespace
