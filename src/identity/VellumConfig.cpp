#include "VellumConfig.h"

#include "IdentityLogging.h"

#include <QDir>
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

// Why `file`, which is there, is no settings file: not a readable regular file, larger than a
// settings file is, not text or not INI; none when it is one.
const char* whyNotSettings(const QString& file)
{
    const QFileInfo info(file);
    // QSettings reads what it can and says nothing of a file it cannot open.
    QFile contents(file);
    if (!info.isFile() || !contents.open(QIODevice::ReadOnly))
        return "it is not a readable file";
    if (info.size() > maximumBytes)
        return "it is larger than 64 KiB";
    if (!isText(contents))
        return "it is not UTF-8 text";
    if (QSettings(file, QSettings::IniFormat).status() != QSettings::NoError)
        return "it is not in INI format";
    return nullptr;
}

}  // namespace

namespace VellumConfig {

QString path()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/vellum/vellum.conf");
}

QVariantMap read(const QString& file)
{
    if (!QFileInfo::exists(file))
        return {};
    if (const char* reason = whyNotSettings(file)) {
        warn(file, reason);
        return {};
    }
    const QSettings settings(file, QSettings::IniFormat);
    QVariantMap values;
    for (const QString& key : settings.allKeys())
        values.insert(key, settings.value(key));
    return values;
}

QStringList list(const QVariantMap& values, const QString& key)
{
    QStringList entries;
    for (const QString& entry : values.value(key).toStringList()) {
        const QString trimmed = entry.trimmed();
        if (!trimmed.isEmpty())
            entries.append(trimmed);
    }
    return entries;
}

QString choice(const QVariantMap& values, const QString& key, const QStringList& choices, const QString& file)
{
    const QVariant value = values.value(key);
    if (!value.isValid() || choices.isEmpty())
        return choices.value(0);
    const QString text = value.toString().trimmed();
    for (const QString& each : choices) {
        if (text.compare(each, Qt::CaseInsensitive) == 0)
            return each;
    }
    qCWarning(vellumIdentity, "ignoring %s in %s: it is none of %s", qUtf8Printable(key), qUtf8Printable(file),
        qUtf8Printable(choices.join(QStringLiteral(", "))));
    return choices.first();
}

bool write(const QString& file, const QList<std::pair<QString, QVariant>>& values)
{
    const QFileInfo info(file);
    if (info.exists()) {
        if (const char* reason = whyNotSettings(file)) {
            qCWarning(vellumIdentity, "not writing %s: %s", qUtf8Printable(file), reason);
            return false;
        }
    } else if (!QDir().mkpath(info.absolutePath())) {
        qCWarning(vellumIdentity, "not writing %s: its folder cannot be made", qUtf8Printable(file));
        return false;
    }
    // QSettings writes the whole file through a temporary one renamed over it (its atomic
    // sync, on by default), under a lock file, so two writers do not mix their keys.
    QSettings settings(file, QSettings::IniFormat);
    for (const auto& [key, value] : values) {
        if (value.isValid())
            settings.setValue(key, value);
        else
            settings.remove(key);
    }
    settings.sync();
    if (settings.status() != QSettings::NoError) {
        qCWarning(vellumIdentity, "could not write %s", qUtf8Printable(file));
        return false;
    }
    return true;
}

}  // namespace VellumConfig
