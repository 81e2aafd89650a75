#pragma once

#include <QString>
#include <QStringList>

// The user's settings file, $XDG_CONFIG_HOME/vellum/vellum.conf (~/.config/vellum/vellum.conf
// by default), in Qt's INI format. Vellum only reads it; a missing file is no settings at
// all, and an unreadable or malformed one is ignored with one line on standard error.
namespace VellumConfig {

QString path();

// The list under `key` ("group/name"): a comma-separated value, each entry trimmed, empty
// ones left out. Empty when the file or the key is missing, or the file cannot be read.
QStringList readList(const QString& file, const QString& key);

// The value under `key` when it is one of `choices` (compared without case), else the
// first choice, the default; a value that is none of them is ignored with one line on
// standard error.
QString readChoice(const QString& file, const QString& key, const QStringList& choices);

}  // namespace VellumConfig
