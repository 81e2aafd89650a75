/*
 * Turns the argument list into a filled PreviewOptions, or into a message for the first problem
 * met. One pass sorts the arguments into options and positionals, which may be mixed freely. The
 * checks that need the whole line come after it, and a repeated option keeps its last value.
 */
#include "PreviewOptions.h"

#include <cmath>

std::variant<PreviewOptions, QString> PreviewOptions::parse(const QStringList& arguments)
{
    PreviewOptions options;
    QStringList positional;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        // Steps i onto the next argument, so the loop does not read it again. It is taken even
        // with a leading dash: --now -5 gives -5.
        auto value = [&]() -> std::optional<QString> {
            if (i + 1 >= arguments.size())
                return std::nullopt;
            return arguments[++i];
        };
        if (argument == u"--describe") {
            options.describe = true;
        } else if (argument == u"--output" || argument == u"-o") {
            options.outputPath = value();
            if (!options.outputPath)
                return QStringLiteral("--output needs a file name");
        } else if (argument == u"--scale") {
            const std::optional<QString> scale = value();
            // A missing value is nullopt, which differs from both strings and so is refused here
            // too.
            if (scale != u"1" && scale != u"2")
                return QStringLiteral("--scale is 1 or 2");
            options.scale = scale == u"2" ? 2 : 1;
        } else if (argument == u"--now") {
            const std::optional<QString> now = value();
            bool ok = false;
            const double seconds = now ? now->toDouble(&ok) : 0;
            if (!ok || !std::isfinite(seconds))
                return QStringLiteral("--now needs a number of seconds");
            options.now = seconds;
        } else if (argument.startsWith(u'-') && argument != u"-") {
            return QStringLiteral("unknown option ") + argument;
        } else {
            positional << argument;
        }
    }
    if (positional.isEmpty() || positional.size() > 2)
        return QStringLiteral("give a payload file and at most one image");
    if (!options.describe && !options.outputPath)
        return QStringLiteral("nothing to do: give --output, --describe or both");
    options.payloadPath = positional[0];
    if (positional.size() == 2)
        options.imagePath = positional[1];
    return options;
}
