#pragma once

#include <QLoggingCategory>

// The messages of the Linux desktop services (one copy per session, start at login, the
// bus's end): warnings always, debug detail when QT_LOGGING_RULES turns on
// "vellum.linux.debug".
Q_DECLARE_LOGGING_CATEGORY(vellumLinux)
