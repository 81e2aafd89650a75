#include "VellumConfig.h"

#include "IdentityLogging.h"

#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QStringDecoder>

namespace {

// A settings file is a few lines; anything much larger is not one.
constexpr qint64 maximumBytes = 64 * 1024;

void warn(const QString& file, const char* reason)
{
    qCWarning(vellumIdentity, "ignoring %s: %s", qUtf8Printable(file), reason);
}

// Whether the file holds text, as an INI file does; QSettings reads whatever it is given.
bool isText(QFile& file)
{
    const QByteArray bytes = file.read(maximumBytes);
    if (bytes.contains('\0'))
        return false;
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString decoded = utf8.decode(bytes);
    return !utf8.hasError();
}

// The value under `key` in a file that is an INI file of a settings file's size; invalid
// when the file or the key is missing, or the file cannot be read.
QVariant readValue(const QString& file, const QString& key)
{
    const QFileInfo info(file);
    if (!info.exists())
        return {};
    // QSettings reads what it can and says nothing of a file it cannot open.
    QFile contents(file);
    if (!info.isFile() || !contents.open(QIODevice::ReadOnly)) {
        warn(file, "it is not a readable file");
        return {};
    }
    if (info.size() > maximumBytes) {
        warn(file, "it is larger than 64 KiB");
        return {};
    }
    if (!isText(contents)) {
        warn(file, "it is not UTF-8 text");
        return {};
    }
    const QSettings settings(file, QSettings::IniFormat);
    if (settings.status() != QSettings::NoError) {
        warn(file, "it is not in INI format");
        return {};
    }
    return settings.value(key);
}

}  // namespace

namespace VellumConfig {

QString path()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/vellum/vellum.conf");
}

QStringList readList(const QString& file, const QString& key)
{
    QStringList entries;
    for (const QString& entry : readValue(file, key).toStringList()) {
        const QString trimmed = entry.trimmed();
        if (!trimmed.isEmpty())
            entries.append(trimmed);
    }
    return entries;
}

QString readChoice(const QString& file, const QString& key, const QStringList& choices)
{
    const QVariant value = readValue(file, key);
    if (!value.isValid() || choices.isEmpty())
        return choices.value(0);
    const QString text = value.toString().trimmed();
    for (const QString& choice : choices) {
        if (text.compare(choice, Qt::CaseInsensitive) == 0)
            return choice;
    }
    qCWarning(vellumIdentity, "ignoring %s in %s: it is none of %s", qUtf8Printable(key), qUtf8Printable(file),
        qUtf8Printable(choices.join(QStringLiteral(", "))));
    return choices.first();
}

}  // namespace VellumConfig
