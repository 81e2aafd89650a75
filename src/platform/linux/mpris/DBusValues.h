#pragma once

#include <QVariant>
#include <QVariantMap>

// Values as QtDBus hands them over, with the containers it leaves marshalled (a{sv} maps,
// arrays of anything but strings, variants) turned into plain QVariants, so the rest of
// the MPRIS code never touches QDBusArgument. Values of a shape it does not expect come out
// empty rather than failing.
namespace DBusValues {

QVariant plain(const QVariant& value);
// `value` as a map of text keys ("a{sv}" or any map with string keys); empty otherwise.
QVariantMap map(const QVariant& value);
// The text of a plain string or object path; a null string for a value of any other type.
QString text(const QVariant& value);

}  // namespace DBusValues
