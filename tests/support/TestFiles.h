#pragma once

#include <QByteArray>
#include <QString>

// Writes `contents` to the file at `path`, replacing what it held, with the folders above it
// made as needed; whether all of it was written.
bool writeFile(const QString& path, const QByteArray& contents);

// The desktop entry `id`.desktop of an application called `name`, in the applications folder
// of the data folder `dataHome` (what XDG_DATA_HOME names); `lines` follow its Type and Name.
bool writeDesktopEntry(const QString& dataHome, const QString& id, const QString& name, const QByteArray& lines);
