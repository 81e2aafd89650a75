// vellum-preview: the player panel for a payload, as a PNG or as a description, with no
// display and no adapter. The store is frozen in the payload's state.

#include "AppMenu.h"
#include "ArtworkDecoding.h"
#include "Base64.h"
#include "NowPlaying.h"
#include "NowPlayingStore.h"
#include "Painting.h"
#include "PlayerView.h"
#include "PlayerViewDescription.h"
#include "PreviewOptions.h"
#include "Translations.h"

#include <QApplication>
#include <QFile>
#include <QJsonDocument>
#include <QPainter>

#include <simdjson.h>

#include <cstdio>
#include <variant>

namespace {

// 64 MiB, or 67,108,864 bytes, applied to each file separately: the payload and the cover image
// both go through readFile.
constexpr qint64 maxInputBytes = 64 * 1024 * 1024;

int fail(const QString& message)
{
    std::fprintf(stderr, "vellum-preview: %s\n", qPrintable(message));
    return 1;
}

// On failure the result is empty and error holds the path with the reason; on success error is
// left untouched.
std::optional<QByteArray> readFile(const QString& path, QString& error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = path + QStringLiteral(": ") + file.errorString();
        return std::nullopt;
    }
    // Asking for one byte past the limit tells a file of exactly 67,108,864 bytes, which is
    // accepted, from a longer one, without loading the rest of it.
    QByteArray bytes = file.read(maxInputBytes + 1);
    if (bytes.size() > maxInputBytes) {
        error = path + QStringLiteral(": too large");
        return std::nullopt;
    }
    return bytes;
}

struct Preview {
    NowPlaying record;
    std::optional<QImage> artwork;
};

// The record of the payload, and its cover: the image file when one is given, else the
// payload's embedded cover.
std::optional<Preview> loadPreview(const PreviewOptions& options, QString& error)
{
    const std::optional<QByteArray> json = readFile(options.payloadPath, error);
    if (!json)
        return std::nullopt;
    // The parser owns the parsed document and payload only refers into it, so the parser must
    // outlive payload and must not parse again while payload is in use.
    simdjson::dom::parser parser;
    simdjson::dom::object payload;
    // Errors carry through the chain, so malformed JSON and a valid root of another type, such as
    // [], both end here.
    if (parser.parse(json->constData(), size_t(json->size())).get_object().get(payload) != simdjson::SUCCESS) {
        error = options.payloadPath + QStringLiteral(": not a JSON object");
        return std::nullopt;
    }
    Preview preview{NowPlaying::from(payload), std::nullopt};
    if (options.imagePath) {
        const std::optional<QByteArray> bytes = readFile(*options.imagePath, error);
        if (!bytes)
            return std::nullopt;
        // An image named in the options must decode or the load fails, with no fallback to the
        // embedded cover.
        preview.artwork = decodeArtwork(*bytes);
        if (!preview.artwork) {
            error = *options.imagePath + QStringLiteral(": not an image Vellum shows");
            return std::nullopt;
        }
    } else if (const auto embedded = artworkData(payload)) {
        // A bad embedded cover is not an error: if either decoding step fails, artwork stays empty
        // and the record is still shown.
        if (const auto bytes = decodeStrictBase64(*embedded))
            preview.artwork = decodeArtwork(*bytes);
    }
    return preview;
}

QImage render(PlayerView& view, int scale)
{
    QImage image = Painting::transparentImage(QSizeF(view.size()), scale);
    QPainter painter(&image);
    // DrawChildren without DrawWindowBackground keeps Qt from filling the image with the widget's
    // background.
    view.render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
    // Painting has to finish before the image is handed back, since the painter still refers to
    // it.
    painter.end();
    return image;
}

}  // namespace

int main(int argc, char** argv)
{
    // Must come before QApplication, which picks its platform plugin on construction; it also
    // overrides a value inherited from the environment.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const Translations translations;

    const auto parsed = PreviewOptions::parse(application.arguments().mid(1));
    if (const QString* error = std::get_if<QString>(&parsed)) {
        // Exit status 2 marks bad arguments, while fail gives 1 for load and write errors.
        std::fprintf(stderr, "vellum-preview: %s\n%s", qPrintable(*error), PreviewOptions::usage);
        return 2;
    }
    const PreviewOptions& options = std::get<PreviewOptions>(parsed);

    QString error;
    const std::optional<Preview> preview = loadPreview(options, error);
    if (!preview)
        return fail(error);

    // No adapter (its resources are not looked for here) and no catalogue.
    NowPlayingStore store(NowPlayingStore::Options{.adapterDirectory = QStringLiteral("/nonexistent"),
        .catalogueUrl = QStringLiteral("http://127.0.0.1:1")});
    store.previewInject(preview->record, preview->artwork);

    AppMenu menu(store);
    PlayerView view(store, menu);
    const double now = options.now.value_or(NowPlaying::currentTime());
    // The time is captured by value, so the PNG and the description are made at the same instant.
    view.setClock([now] { return now; });
    view.show();  // offscreen: lays out and makes the view visible without a display

    if (options.outputPath) {
        const QImage image = render(view, options.scale);
        // The format is explicit, so a path ending in .jpg still receives PNG data.
        if (!image.save(*options.outputPath, "PNG"))
            return fail(*options.outputPath + QStringLiteral(": could not be written"));
    }
    // Independent of the PNG, so one run can give both, but a failed save returns before this
    // point.
    if (options.describe) {
        const QByteArray json = QJsonDocument(describePlayerView(view)).toJson(QJsonDocument::Indented);
        std::fwrite(json.constData(), 1, size_t(json.size()), stdout);
    }
    return 0;
}
