#pragma once

#include <QLoggingCategory>

// The messages of TIDAL's identities and the settings file: warnings always, debug detail
// when QT_LOGGING_RULES turns on "vellum.identity.debug".
Q_DECLARE_LOGGING_CATEGORY(vellumIdentity)
