// Decoding cover art that comes from outside: any common format, nothing oversized.

#include "ArtworkDecoding.h"
#include "ArtworkFixture.h"
#include "QtPrinters.h"

#include <gtest/gtest.h>

namespace {

TEST(ArtworkDecodingTest, decodesImagesWithinTheEdgeLimit)
{
    const std::optional<QImage> square = decodeArtwork(pngBytes(40, 30));
    ASSERT_TRUE(square);
    EXPECT_EQ(square->size(), QSize(40, 30));
    EXPECT_TRUE(decodeArtwork(pngBytes(maxArtworkEdge, 1)));
}

// The formats known by their first bytes are read by their own plugin alone; the rest are
// still recognised by asking every plugin.
TEST(ArtworkDecodingTest, decodesEveryCommonFormatWhetherKnownByItsFirstBytesOrNot)
{
    for (const char* format : {"JPEG", "PNG", "WEBP", "BMP", "TIFF", "ICO"}) {
        const std::optional<QImage> image = decodeArtwork(imageBytes(48, 32, Qt::blue, format));
        ASSERT_TRUE(image) << format;
        EXPECT_EQ(image->size(), QSize(48, 32)) << format;
    }
    // Qt writes no GIF: the smallest there is, one white pixel.
    static const char gif[] = "GIF89a\x01\0\x01\0\x80\0\0\xFF\xFF\xFF\0\0\0!\xF9\x04\x01\0\0\0\0"
                              ",\0\0\0\0\x01\0\x01\0\0\x02\x02\x44\x01\0;";
    const std::optional<QImage> pixel = decodeArtwork(QByteArray(gif, sizeof gif - 1));
    ASSERT_TRUE(pixel) << "GIF";
    EXPECT_EQ(pixel->size(), QSize(1, 1));

    EXPECT_FALSE(decodeArtwork(QByteArray("\xFF\xD8\xFF but no JPEG")));
    EXPECT_FALSE(decodeArtwork(QByteArray("RIFF\x10\0\0\0WEBP", 12)));
}

TEST(ArtworkDecodingTest, refusesOversizedAndUndecodableBytes)
{
    EXPECT_FALSE(decodeArtwork(pngBytes(maxArtworkEdge + 1, 1)));
    EXPECT_FALSE(decodeArtwork(pngBytes(1, maxArtworkEdge + 1)));
    EXPECT_FALSE(decodeArtwork(QByteArray()));
    EXPECT_FALSE(decodeArtwork("<html>not found</html>"));
    EXPECT_FALSE(decodeArtwork(pngBytes(64, 64).left(60)));  // cut short
}

// At a display edge, a cover's shorter side comes out at that edge, its aspect kept, as
// a square crops it; covers no larger come as they are.
TEST(ArtworkDecodingTest, decodesLargerCoversAtTheDisplayEdge)
{
    const std::optional<QImage> wide = decodeArtwork(pngBytes(400, 300), 150);
    ASSERT_TRUE(wide);
    EXPECT_EQ(wide->size(), QSize(200, 150));
    const std::optional<QImage> tall = decodeArtwork(jpegBytes(1000, 4000), 250);
    ASSERT_TRUE(tall);
    EXPECT_EQ(tall->size(), QSize(250, 1000));
    const QColor middle = tall->pixelColor(125, 500);
    const QColor expected(Qt::darkCyan);
    EXPECT_NEAR(middle.red(), expected.red(), 8) << "the picture itself, scaled (JPEG is lossy)";
    EXPECT_NEAR(middle.green(), expected.green(), 8);
    EXPECT_NEAR(middle.blue(), expected.blue(), 8);

    const std::optional<QImage> small = decodeArtwork(pngBytes(120, 90), 150);
    ASSERT_TRUE(small);
    EXPECT_EQ(small->size(), QSize(120, 90));
    EXPECT_EQ(decodeArtwork(pngBytes(40, 30), std::nullopt)->size(), QSize(40, 30));
}

TEST(ArtworkDecodingTest, theEdgeLimitHoldsForTheCoverAsEncodedWhateverItsDisplaySize)
{
    EXPECT_FALSE(decodeArtwork(pngBytes(maxArtworkEdge + 1, 2), 100));
    const std::optional<QImage> largest = decodeArtwork(pngBytes(maxArtworkEdge, 2), 1);
    ASSERT_TRUE(largest);
    EXPECT_EQ(largest->size(), QSize(maxArtworkEdge / 2, 1));
}

TEST(ArtworkDecodingTest, theDisplaySizeKeepsTheShorterSideAtTheEdge)
{
    EXPECT_EQ(artworkDisplaySize(QSize(1600, 1600), 1116), QSize(1116, 1116));
    EXPECT_EQ(artworkDisplaySize(QSize(8192, 4096), 1116), QSize(2232, 1116));
    EXPECT_EQ(artworkDisplaySize(QSize(8192, 1), 1116), QSize(8192, 1)) << "shorter than the edge already";
    EXPECT_EQ(artworkDisplaySize(QSize(1000, 1000), 1116), QSize(1000, 1000)) << "never scaled up";
    EXPECT_EQ(artworkDisplaySize(QSize(1600, 1600), 0), QSize(1600, 1600));
}

}  // namespace
