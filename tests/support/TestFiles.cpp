#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

bool writeFile(const QString& path, const QByteArray& contents)
{
    if (!QDir().mkpath(QFileInfo(path).path()))
        return false;
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(contents) == contents.size();
}

bool writeDesktopEntry(const QString& dataHome, const QString& id, const QString& name, const QByteArray& lines)
{
    return writeFile(dataHome + QStringLiteral("/applications/") + id + QStringLiteral(".desktop"),
        "[Desktop Entry]\nType=Application\nName=" + name.toUtf8() + '\n' + lines);
}
