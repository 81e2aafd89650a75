/*
 * Turns the settings file into a VellumSettings and back. Reading fetches the file's values once
 * as a map, then passes each choice through a table of spellings or a true/false pair, so a
 * missing or unknown one becomes its default. Writing looks up the same tables the other way
 * round, so an enum value left out of its table would be saved as the default.
 */
#include "VellumSettings.h"

#include "TidalIdentity.h"
#include "VellumConfig.h"

#include <array>
#include <utility>

namespace {

const QString statusTextKey = QStringLiteral("statusitem/text");
const QString wheelKey = QStringLiteral("statusitem/wheel");
const QString coverLookupKey = QStringLiteral("covers/online");
const QString notificationsKey = QStringLiteral("notifications/tracks");

// Each choice as the file spells it, the default first.
const std::array statusTexts{
    std::pair{VellumSettings::StatusText::titleAndArtist, QStringLiteral("title-and-artist")},
    std::pair{VellumSettings::StatusText::titleOnly, QStringLiteral("title")},
    std::pair{VellumSettings::StatusText::iconOnly, QStringLiteral("icon")},
};
const std::array wheelDirections{
    std::pair{VellumSettings::WheelDirection::automatic, QStringLiteral("automatic")},
    std::pair{VellumSettings::WheelDirection::reversed, QStringLiteral("reversed")},
};
const QString yes = QStringLiteral("true");
const QString no = QStringLiteral("false");

template <typename Choices>
QStringList spellings(const Choices& choices)
{
    QStringList names;
    for (const auto& [value, name] : choices)
        names.append(name);
    return names;
}

template <typename Choices>
auto readEnum(const QVariantMap& values, const QString& key, const Choices& choices, const QString& file)
{
    const QString chosen = VellumConfig::choice(values, key, spellings(choices), file);
    for (const auto& [value, name] : choices) {
        // choice() returns the table's own spelling whatever the case in the file, so an exact
        // comparison is enough: "Title" comes back as "title" and gives titleOnly.
        if (name == chosen)
            return value;
    }
    return choices.front().first;
}

template <typename Choices, typename Value>
QString spelling(const Choices& choices, Value value)
{
    for (const auto& [each, name] : choices) {
        if (each == value)
            return name;
    }
    return choices.front().second;
}

bool readFlag(const QVariantMap& values, const QString& key, bool byDefault, const QString& file)
{
    // The default goes first because choice() falls back on the first entry: with byDefault false,
    // an absent key or "1" reads as false, the latter with a warning.
    return VellumConfig::choice(values, key, byDefault ? QStringList{yes, no} : QStringList{no, yes}, file) == yes;
}

}  // namespace

VellumSettings VellumSettings::read(const QString& file)
{
    const QVariantMap values = VellumConfig::read(file);
    VellumSettings settings;
    settings.tidalIdentities = TidalIdentities::userIds(values, file);
    settings.statusText = readEnum(values, statusTextKey, statusTexts, file);
    // The field still holds its initial value from the header, which serves as the default. Enum
    // defaults come from the first table entry instead, so the two must agree.
    settings.coverLookup = readFlag(values, coverLookupKey, settings.coverLookup, file);
    settings.notifications = readFlag(values, notificationsKey, settings.notifications, file);
    settings.wheelDirection = readEnum(values, wheelKey, wheelDirections, file);
    return settings;
}

bool VellumSettings::write(const QString& file) const
{
    // An empty list is no key at all: QSettings would write it as "@Invalid()".
    const QVariant identities = tidalIdentities.isEmpty() ? QVariant() : QVariant(tidalIdentities);
    // Defaults are written out too; only the identities can drop their key.
    return VellumConfig::write(file,
        {
            {TidalIdentities::configKey, identities},
            {statusTextKey, spelling(statusTexts, statusText)},
            {coverLookupKey, coverLookup ? yes : no},
            {notificationsKey, notifications ? yes : no},
            {wheelKey, spelling(wheelDirections, wheelDirection)},
        });
}
