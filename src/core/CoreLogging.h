#pragma once

#include <QLoggingCategory>

// The messages of the core (the adapter's stream, commands, covers): warnings always,
// debug detail when QT_LOGGING_RULES turns on "vellum.core.debug".
Q_DECLARE_LOGGING_CATEGORY(vellumCore)
