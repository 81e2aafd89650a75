#pragma once

#include <QString>
#include <QVariant>

#include <string_view>
#include <vector>

// A readable text form of D-Bus values as QtDBus hands them over, so that the MPRIS
// fuzzer's seeds are plain text and its mutations stay close to what players send.
// One entry per line:
//
//   <indent><name> <type> <value>
//
// The type is a D-Bus signature: s o x t i u n q y d b; "as" (items split at "|");
// "a{sv}" and "av", whose entries or items are the lines after it indented deeper (an
// item's name is ignored); and "v" before any type, which wraps the value in a variant.
// An unknown type, or nesting too deep, gives an empty value. Never fails.
namespace DBusValueText {

struct Entry {
    QString name;
    QVariant value;
};

// The top-level (unindented) entries, in order; a name may come more than once.
std::vector<Entry> parse(std::string_view text);

}  // namespace DBusValueText
