#pragma once

#include <QLoggingCategory>

// The messages of the status item (its host, the watcher, the tray): warnings always,
// debug detail when QT_LOGGING_RULES turns on "vellum.statusitem.debug".
Q_DECLARE_LOGGING_CATEGORY(vellumStatusItem)
