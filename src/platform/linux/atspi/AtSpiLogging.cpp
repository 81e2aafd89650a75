/*
 * Defines the category with info as the lowest level on by default.
 */
#include "AtSpiLogging.h"

Q_LOGGING_CATEGORY(vellumAtSpi, "vellum.atspi", QtInfoMsg)
