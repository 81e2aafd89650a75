#pragma once

#include <QRect>
#include <QString>

#include <ostream>
#include <string>

// Lets GoogleTest print Qt texts (and lists of them) as text in failure messages.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

// A rectangle in failure messages, in X11's geometry notation: "372x372+100+34".
inline std::string text(const QRect& rect)
{
    return QStringLiteral("%1x%2+%3+%4").arg(rect.width()).arg(rect.height()).arg(rect.x()).arg(rect.y()).toStdString();
}
