// Cover files read by the now-playing helper.

#include "ArtworkFile.h"
#include "QtPrinters.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

TEST(ArtworkFileTest, ReadsRegularFilesUpToTheCapOnly)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString atCap = dir.filePath(QStringLiteral("at-cap"));
    const QString overCap = dir.filePath(QStringLiteral("over-cap"));
    const QString fifo = dir.filePath(QStringLiteral("fifo"));
    ASSERT_TRUE(writeFile(atCap, QByteArray(ArtworkFile::maximumBytes, 'a')));
    ASSERT_TRUE(writeFile(overCap, QByteArray(ArtworkFile::maximumBytes + 1, 'a')));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);

    ArtworkFile artwork;
    EXPECT_EQ(artwork.base64(atCap).size(), (ArtworkFile::maximumBytes + 2) / 3 * 4);
    for (const QString& refused : {overCap, fifo, dir.path(), QStringLiteral("/dev/zero"),
                                   dir.filePath(QStringLiteral("missing")), QString()}) {
        EXPECT_TRUE(artwork.base64(refused).isEmpty()) << refused.toStdString();
    }
}

TEST(ArtworkFileTest, AFileRewrittenInPlaceIsReadAgain)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString cover = dir.filePath(QStringLiteral("cover.png"));
    ArtworkFile artwork;
    ASSERT_TRUE(writeFile(cover, "first"));
    EXPECT_EQ(artwork.base64(cover), QByteArray("first").toBase64());
    EXPECT_EQ(artwork.base64(cover), QByteArray("first").toBase64());

    // Same path and size, new content: the modification time or inode tells.
    ASSERT_TRUE(QFile::remove(cover));
    ASSERT_TRUE(writeFile(cover, "again"));
    EXPECT_EQ(artwork.base64(cover), QByteArray("again").toBase64());
}

}  // namespace
