#include "VellumConfig.h"

#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include <cstdio>

namespace {

void warn(const QString& file, const char* reason)
{
    std::fprintf(stderr, "Vellum: ignoring %s: %s\n", qUtf8Printable(file), reason);
}

}  // namespace

namespace VellumConfig {

QString path()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/vellum/vellum.conf");
}

QStringList readList(const QString& file, const QString& key)
{
    const QFileInfo info(file);
    if (!info.exists())
        return {};
    // QSettings reads what it can and says nothing of a file it cannot open.
    if (!info.isFile() || !info.isReadable()) {
        warn(file, "it is not a readable file");
        return {};
    }
    const QSettings settings(file, QSettings::IniFormat);
    if (settings.status() != QSettings::NoError) {
        warn(file, "it is not in INI format");
        return {};
    }
    QStringList entries;
    for (const QString& entry : settings.value(key).toStringList()) {
        const QString trimmed = entry.trimmed();
        if (!trimmed.isEmpty())
            entries.append(trimmed);
    }
    return entries;
}

}  // namespace VellumConfig
