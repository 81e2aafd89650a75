#pragma once

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QString>

#include <cstdio>
#include <optional>

// The one whole-number option a soak takes, e.g. --albums=N.
struct SoakOption {
    QString name;
    QString help;       // with the default, e.g. "How many albums to play (2000)."
    QString valueName;  // as --help shows it, e.g. "count"
    int fallback;
    int least;
};

// The soak's command line (--help prints `description`); its option's number, else nothing,
// said on standard error, when what was given is no whole number of at least option.least.
inline std::optional<int> readSoakOption(const QCoreApplication& application, const QString& description,
    const SoakOption& option)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(description);
    parser.addHelpOption();
    const QCommandLineOption given(option.name, option.help, option.valueName, QString::number(option.fallback));
    parser.addOption(given);
    parser.process(application);
    bool valid = false;
    const int value = parser.value(given).toInt(&valid);
    if (!valid || value < option.least) {
        std::fprintf(stderr, "--%s wants a whole number of at least %d\n", qPrintable(option.name), option.least);
        return std::nullopt;
    }
    return value;
}
