// Cover files read by the now-playing helper.

#include "ArtworkFile.h"
#include "QtPrinters.h"
#include "TestFiles.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <future>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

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
    for (const QString& refused :
        {overCap, fifo, dir.path(), QStringLiteral("/dev/zero"), dir.filePath(QStringLiteral("missing")), QString()}) {
        EXPECT_TRUE(artwork.base64(refused).isEmpty()) << refused.toStdString();
    }
}

// Telling a FIFO's type needs no open: inotify sees none (an O_PATH handle is no open to
// it), and no open can block for want of a writer.
TEST(ArtworkFileTest, AFifoIsRefusedWithoutBeingOpened)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray fifo = QFile::encodeName(dir.filePath(QStringLiteral("fifo")));
    ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0);
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, fifo.constData(), IN_OPEN), 0);

    auto refused =
        std::async(std::launch::async, [&] { return ArtworkFile().base64(QFile::decodeName(fifo)).isEmpty(); });
    if (refused.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
        // Blocked in an open for reading: a writer lets it go, so the test ends.
        ::close(::open(fifo.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
        ADD_FAILURE() << "the FIFO was opened and blocked";
    }
    EXPECT_TRUE(refused.get());
    alignas(inotify_event) char events[sizeof(inotify_event) + NAME_MAX + 1];
    EXPECT_LT(::read(watch, events, sizeof events), 0) << "the FIFO was opened";
    ::close(watch);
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
