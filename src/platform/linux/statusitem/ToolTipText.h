#pragma once

#include <QString>
#include <QStringView>

// The status item's tooltip as each way of showing it reads it. Both read markup (the
// StatusNotifierItem protocol's description; Qt's rich text in the tray icon's tooltip),
// while a player's title is plain text: each of its characters shows as itself, never as a
// tag, an entity or an image to load. The one place that turns the title into markup.
namespace ToolTipText {

// `plain` as markup that shows it as it is: &, <, >, " and ' as entities, the rest as it is.
QString escaped(QStringView plain);

// The StatusNotifierItem tooltip's description: the title less the leading spaces that only
// space it from the icon in the title bar, as markup.
QString notifierDescription(const QString& title);

// The tray icon's tooltip: the title trimmed ("Vellum" for none), as rich text that Qt
// cannot take for plain text, so that its entities are read and its spaces kept.
QString trayToolTip(const QString& title);

}  // namespace ToolTipText
