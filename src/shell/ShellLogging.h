#pragma once

#include <QLoggingCategory>

// The messages of the application (the panel's placement, screenshots): warnings always,
// debug detail when QT_LOGGING_RULES turns on "vellum.shell.debug".
Q_DECLARE_LOGGING_CATEGORY(vellumShell)
