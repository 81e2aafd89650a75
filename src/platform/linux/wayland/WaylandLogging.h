#pragma once

#include <QLoggingCategory>

// The messages of Vellum in a Wayland session (sway's IPC, where the panel opens):
// warnings always, debug detail when QT_LOGGING_RULES turns on "vellum.wayland.debug".
Q_DECLARE_LOGGING_CATEGORY(vellumWayland)
