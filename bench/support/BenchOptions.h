#pragma once

#include <QCoreApplication>
#include <QString>

// The whole number given as --<name>=N on the command line, else `fallback`.
inline int benchOption(const QString& name, int fallback)
{
    const QString prefix = QStringLiteral("--") + name + QLatin1Char('=');
    for (const QString& argument : QCoreApplication::arguments()) {
        if (argument.startsWith(prefix))
            return argument.mid(prefix.size()).toInt();
    }
    return fallback;
}
