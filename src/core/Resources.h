#pragma once

#include <QString>

// Where the application's files live, found from the directory of the executable (bin/) the
// same way in the build tree and in an installed tree. Both are empty before a
// QCoreApplication exists.

// Data: the idle mark and the status icon (<program dir>/../share/vellum).
QString resourceDirectory();
// The now-playing adapter and its helper program (<program dir>/../lib/vellum).
QString adapterDirectory();
// The cover lookup module (CoverNetworkModule), among the modules loaded when first needed
// (<program dir>/../lib/vellum/modules).
QString coverLookupModule();
