#include "WaylandLogging.h"

Q_LOGGING_CATEGORY(vellumWayland, "vellum.wayland", QtInfoMsg)
