/*
 * Turns values received over D-Bus into plain QVariants by unwrapping them recursively. plainAt()
 * tells the wrapped kinds from the finished ones, and fromArgument() reads a marshalled container
 * and hands its parts back to plainAt(), one level deeper each time. The public functions start at
 * depth 0 and then settle the final shape.
 */
#include "DBusValues.h"

#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QVariantList>

namespace DBusValues {

namespace {

// The nesting is chosen by the sender, so recursion needs a bound. An array's items are one level
// below the array; an item at level 17 becomes an empty QVariant and still keeps its place in the
// list.
constexpr int maximumDepth = 16;  // deeper values are dropped, not followed

QVariant plainAt(const QVariant& value, int depth);

QVariant fromArgument(const QDBusArgument& argument, int depth)
{
    if (depth > maximumDepth)
        return {};
    switch (argument.currentType()) {
    case QDBusArgument::BasicType:
        return plainAt(argument.asVariant(), depth + 1);
    case QDBusArgument::VariantType:
        return plainAt(argument.asVariant().value<QDBusVariant>().variant(), depth + 1);
    case QDBusArgument::ArrayType: {
        QVariantList items;
        argument.beginArray();
        while (!argument.atEnd())
            items.append(plainAt(argument.asVariant(), depth + 1));
        argument.endArray();
        return items;
    }
    case QDBusArgument::MapType: {
        QVariantMap entries;
        argument.beginMap();
        while (!argument.atEnd()) {
            argument.beginMapEntry();
            // Reading moves the argument forward, so key and value are both read, in this order,
            // before the key's type is judged. An entry with a number as key is thus skipped
            // without disturbing the next one.
            const QVariant key = plainAt(argument.asVariant(), depth + 1);
            const QVariant entry = plainAt(argument.asVariant(), depth + 1);
            argument.endMapEntry();
            if (key.metaType().id() == QMetaType::QString)
                entries.insert(key.toString(), entry);
        }
        argument.endMap();
        return entries;
    }
    case QDBusArgument::StructureType: {
        // D-Bus structures come out as lists, with the fields identified only by their position.
        QVariantList fields;
        argument.beginStructure();
        while (!argument.atEnd())
            fields.append(plainAt(argument.asVariant(), depth + 1));
        argument.endStructure();
        return fields;
    }
    default:
        return {};
    }
}

QVariant plainAt(const QVariant& value, int depth)
{
    if (depth > maximumDepth)
        return {};
    if (value.metaType() == QMetaType::fromType<QDBusArgument>())
        return fromArgument(value.value<QDBusArgument>(), depth);
    if (value.metaType() == QMetaType::fromType<QDBusVariant>())
        return plainAt(value.value<QDBusVariant>().variant(), depth + 1);
    // What QtDBus has already demarshalled, such as strings, numbers and object paths, passes
    // through unchanged.
    return value;
}

}  // namespace

QVariant plain(const QVariant& value)
{
    QVariant result = plainAt(value, 0);
    // An array of strings reads best as a string list, as MPRIS's "as" values are meant.
    if (result.metaType().id() == QMetaType::QVariantList) {
        const QVariantList items = result.toList();
        QStringList strings;
        for (const QVariant& item : items) {
            // One item of another type keeps the whole list as it was: "a", "b" becomes a string
            // list, while "a", 1 does not. An empty list becomes an empty string list.
            if (item.metaType().id() != QMetaType::QString)
                return result;
            strings.append(item.toString());
        }
        return strings;
    }
    return result;
}

QVariantMap map(const QVariant& value)
{
    const QVariant result = plainAt(value, 0);
    if (result.metaType().id() != QMetaType::QVariantMap)
        return {};
    QVariantMap entries = result.toMap();
    // plainAt() leaves string arrays as variant lists, so each entry goes through plain() as well.
    // This reaches the map's own values, not lists nested deeper inside them.
    for (auto it = entries.begin(); it != entries.end(); ++it)
        it.value() = plain(it.value());
    return entries;
}

QString text(const QVariant& value)
{
    // Variants are not unwrapped here, so a value still inside a QDBusVariant gives a null string;
    // pass it through plain() first.
    if (value.metaType().id() == QMetaType::QString)
        return value.toString();
    if (value.metaType() == QMetaType::fromType<QDBusObjectPath>())
        return value.value<QDBusObjectPath>().path();
    return {};
}

}  // namespace DBusValues

