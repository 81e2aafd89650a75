#pragma once

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

class QDBusMessage;

// Names and numbers of the AT-SPI protocol that Vellum speaks on the accessibility bus,
// and of the session bus service that hands out that bus.
namespace AtSpiProtocol {

inline const QString busLauncherService = QStringLiteral("org.a11y.Bus");
inline const QString busLauncherPath = QStringLiteral("/org/a11y/bus");
inline const QString busLauncherInterface = QStringLiteral("org.a11y.Bus");
inline const QString statusInterface = QStringLiteral("org.a11y.Status");
inline const QString isEnabledProperty = QStringLiteral("IsEnabled");

inline const QString registryService = QStringLiteral("org.a11y.atspi.Registry");
inline const QString rootPath = QStringLiteral("/org/a11y/atspi/accessible/root");
inline const QString nullPath = QStringLiteral("/org/a11y/atspi/null");
inline const QString accessibleInterface = QStringLiteral("org.a11y.atspi.Accessible");
inline const QString actionInterface = QStringLiteral("org.a11y.atspi.Action");
inline const QString applicationInterface = QStringLiteral("org.a11y.atspi.Application");
inline const QString socketInterface = QStringLiteral("org.a11y.atspi.Socket");

// The roles of the AT-SPI role enumeration that the menu walk tells apart.
enum Role : std::uint32_t {
    menuRole = 33,
    menuBarRole = 34,
    menuItemRole = 35,
    popupMenuRole = 41,
};

// An accessible object on the accessibility bus.
struct ObjectReference {
    QString service;  // the owning connection's bus name
    QString path;
    friend bool operator==(const ObjectReference&, const ObjectReference&) = default;
};

// The object references among the first `limit` elements of a reply of signature a(so),
// leaving out null references; nothing for a reply of another signature. Elements past
// the limit are never read, so a reply listing any number costs no more than the limit.
std::optional<QList<ObjectReference>> objectReferences(const QDBusMessage& reply, qsizetype limit);

}  // namespace AtSpiProtocol
