#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <utility>

// The user's settings file, $XDG_CONFIG_HOME/vellum/vellum.conf (~/.config/vellum/vellum.conf
// by default), in Qt's INI format. A missing file is no settings at all, and an unreadable
// or malformed one is ignored with one line on standard error.
namespace VellumConfig {

QString path();

// Every key of `file` ("group/name") with its value; none when the file is missing, or is
// no settings file (not a readable file, larger than 64 KiB, not UTF-8 text, not INI),
// which is told in one line on standard error.
QVariantMap read(const QString& file);

// The list under `key`: a comma-separated value, each entry trimmed, empty ones left out.
QStringList list(const QVariantMap& values, const QString& key);

// The value under `key` when it is one of `choices` (compared without case), else the
// first choice, the default; a value that is none of them is ignored with one line on
// standard error naming `file`.
QString choice(const QVariantMap& values, const QString& key, const QStringList& choices, const QString& file);

// Sets each key of `values` ("group/name") in `file`, or removes it where its value is
// invalid, keeping the file's other keys; the file is replaced whole, atomically. A file
// that is there but is no settings file is not touched. False, with one line on standard
// error, when nothing was written.
bool write(const QString& file, const QList<std::pair<QString, QVariant>>& values);

}  // namespace VellumConfig
