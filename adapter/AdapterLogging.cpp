/*
 * Defines the adapter's log category, with debug messages off by default.
 */
#include "AdapterLogging.h"

Q_LOGGING_CATEGORY(vellumAdapter, "vellum.adapter", QtInfoMsg)
