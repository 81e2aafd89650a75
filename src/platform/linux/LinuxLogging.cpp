/*
 * Defines the logging category, with debug messages off by default.
 */
#include "LinuxLogging.h"

Q_LOGGING_CATEGORY(vellumLinux, "vellum.linux", QtInfoMsg)
