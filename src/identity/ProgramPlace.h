#pragma once

#include <QString>

// Vellum's own files are found from the directory of the running program (bin/), the same
// way in the build tree and in an installed tree: `prefixRelativePath` below the prefix
// (share/vellum, lib/vellum…). Empty before a QCoreApplication exists.
QString besideProgram(const QString& prefixRelativePath);
