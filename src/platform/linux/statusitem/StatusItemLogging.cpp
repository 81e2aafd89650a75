#include "StatusItemLogging.h"

Q_LOGGING_CATEGORY(vellumStatusItem, "vellum.statusitem", QtInfoMsg)
