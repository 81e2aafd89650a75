#pragma once

#include <QLoggingCategory>

// The messages of the accessibility way to TIDAL (its walks and their pool): warnings
// always, debug detail when QT_LOGGING_RULES turns on "vellum.atspi.debug".
Q_DECLARE_LOGGING_CATEGORY(vellumAtSpi)
