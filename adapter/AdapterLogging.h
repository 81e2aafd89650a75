#pragma once

#include <QLoggingCategory>

// The messages of the adapter's helper program: warnings always, debug detail when
// QT_LOGGING_RULES turns on "vellum.adapter.debug".
Q_DECLARE_LOGGING_CATEGORY(vellumAdapter)
