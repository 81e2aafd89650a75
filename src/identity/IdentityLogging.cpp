/*
 * Defines the category once for all users of the header; QtInfoMsg leaves debug messages off by
 * default.
 */
#include "IdentityLogging.h"

Q_LOGGING_CATEGORY(vellumIdentity, "vellum.identity", QtInfoMsg)
