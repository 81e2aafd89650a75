#pragma once

#include <QString>

// Vellum's own name on this desktop: its desktop-entry id, which is also its bus name
// and the name of its autostart entry, and the name it shows.
namespace VellumIdentity {

inline const QString applicationId = QStringLiteral("app.vellum.Vellum");
inline const QString applicationName = QStringLiteral("Vellum");
inline const QString iconName = QStringLiteral("vellum-symbolic");

}  // namespace VellumIdentity
