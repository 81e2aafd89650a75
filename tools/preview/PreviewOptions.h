#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <variant>

// The command line of vellum-preview.
struct PreviewOptions {
    QString payloadPath;
    std::optional<QString> imagePath;
    std::optional<QString> outputPath;  // the PNG to write
    bool describe = false;
    int scale = 1;
    std::optional<double> now;  // the clock, in seconds since the epoch

    static constexpr const char* usage =
        "usage: vellum-preview [--describe] [--output FILE.png] [--scale 1|2] [--now SECONDS] PAYLOAD.json [IMAGE]\n"
        "Renders Vellum's player panel for a now-playing payload (a JSON object as the adapter\n"
        "prints it) and an optional cover image, without a display. --output writes a PNG at\n"
        "the given scale; --describe prints what the panel shows as JSON; --now fixes the\n"
        "clock for a playing record.\n";

    // The options, or the error to print with the usage.
    static std::variant<PreviewOptions, QString> parse(const QStringList& arguments);
};
