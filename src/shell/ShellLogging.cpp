/*
 * Defines the log category, with info and above enabled by default.
 */
#include "ShellLogging.h"

Q_LOGGING_CATEGORY(vellumShell, "vellum.shell", QtInfoMsg)
