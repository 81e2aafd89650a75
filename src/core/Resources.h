#pragma once

#include <QString>

// Where the application's resources live: <directory of the executable>/../share/vellum,
// the same in the build tree and in an installed tree. Empty before a QCoreApplication exists.
QString resourceDirectory();
