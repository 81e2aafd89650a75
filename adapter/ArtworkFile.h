#pragma once

#include <QByteArray>
#include <QString>

#include <sys/types.h>

// Reads the cover files that players point at, and keeps the last one in base64 so that a
// payload printed again for the same track does not read the file again.
class ArtworkFile {
public:
    static constexpr qint64 maximumBytes = 8 * 1024 * 1024;

    // The file's bytes in base64; empty when the path is not a regular file, cannot be read
    // or holds more than `maximumBytes`. Opens nothing but regular files: a FIFO or a
    // device is refused from its type alone.
    QByteArray base64(const QString& path);

private:
    QString m_path;
    dev_t m_device = 0;
    ino_t m_inode = 0;
    qint64 m_size = -1;
    qint64 m_modifiedNs = 0;
    QByteArray m_base64;
};
