#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// vellum's command line: --help, --version and --screenshot=DIR. It is read before the
// application opens its display, so --help, --version and mistakes are answered on a
// machine without one. Unknown options and stray arguments leave with status 2 and the usage.
namespace CommandLine {

struct Request {
    // Where `--screenshot` asks for the panel's pictures.
    std::optional<QString> screenshotDirectory;
    // Set when the command line has been answered (help, version, a mistake): the status
    // to leave with at once.
    std::optional<int> exitStatus;
};

// Reads `arguments` (the program's name first), answering --help and --version on standard
// output and mistakes on standard error. Needs a QCoreApplication.
Request read(const QStringList& arguments);

// Reads the process's own arguments on an application object of its own (the real one
// comes later, once the display is needed), with Vellum's texts in the user's language.
Request readProcessArguments(int argc, char** argv);

}  // namespace CommandLine
