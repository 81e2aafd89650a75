// The now-playing helper's MPRIS side: property values of any shape and type (see
// DBusValueText for the input's text form) go through the same steps as a player's
// GetAll and PropertiesChanged answers, and the payload line the helper would print is
// read back the way Vellum reads it. Besides crashes, it checks that every such line
// reaches Vellum whole: one payload, with the texts, state and time the helper meant; that a
// web cover's address travels as the player gave it; that a player whose track ids were
// found not to hold is never told with one; that the player's settings arrive as it has
// them; and that no text, sent or read back, is longer
// than the texts' cap.
//
// Besides the player's properties, the input may name the player with
// "@bus s <bus name>", set the clock with "@read x <ms>" (when properties are read) and
// "@now x <ms>" (when the line is printed), and report a seek with "@seek x <µs>".

#include "DBusValueText.h"
#include "DBusValues.h"
#include "NowPlaying.h"
#include "PlayerPayload.h"
#include "PlayerProperties.h"
#include "QuietQt.h"
#include "StreamDecoder.h"
#include "TextLimits.h"
#include "TidalIdentity.h"
#include "TrackTime.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

// Wall-clock readings stay within what a clock shows: from 1970 to some 270 years on.
qint64 clockReading(const QVariant& value)
{
    return qint64(value.toULongLong() % (quint64(1) << 43));
}

[[noreturn]] void mismatch(const char* what, const QByteArray& line)
{
    std::fprintf(stderr, "payload line read back wrongly (%s): %s", what, line.constData());
    std::abort();
}

std::optional<QString> textIn(const QJsonObject& payload, const char* key)
{
    const QJsonValue value = payload.value(QLatin1StringView(key));
    return value.isString() ? std::optional(value.toString()) : std::nullopt;
}

std::optional<double> finiteNumberIn(const QJsonObject& payload, const char* key)
{
    const QJsonValue value = payload.value(QLatin1StringView(key));
    // A number that is not finite is written as null, which Vellum reads as absent.
    return value.isDouble() && std::isfinite(value.toDouble()) ? std::optional(value.toDouble()) : std::nullopt;
}

void checkReadBack(const QJsonObject& payload, const PlayerState& state, qint64 nowMs)
{
    const QJsonObject envelope{{QStringLiteral("type"), QStringLiteral("data")}, {QStringLiteral("payload"), payload}};
    const QByteArray line = QJsonDocument(envelope).toJson(QJsonDocument::Compact) + '\n';

    static StreamDecoder decoder;
    std::vector<NowPlaying> records;
    std::optional<std::string> artwork;
    decoder.feed({line.constData(), std::size_t(line.size())}, [&](const Payload& read) {
        records.push_back(NowPlaying::from(read));
        if (const std::optional<std::string_view> text = artworkData(read))
            artwork = std::string(*text);
    });
    if (records.size() != 1)
        mismatch("not exactly one payload", line);
    const NowPlaying& record = records.front();

    for (const char* key : {"bundleIdentifier", "title", "artist", "album", "contentItemIdentifier", "artworkURL"}) {
        if (textIn(payload, key).value_or(QString()).size() > TextLimits::maxTextLength)
            mismatch("a text over the cap", line);
    }

    if (record.bundleIdentifier != textIn(payload, "bundleIdentifier"))
        mismatch("bundleIdentifier", line);
    if (record.title != textIn(payload, "title") || record.artist != textIn(payload, "artist")
        || record.album != textIn(payload, "album"))
        mismatch("title, artist or album", line);
    if (record.contentItemIdentifier != textIn(payload, "contentItemIdentifier"))
        mismatch("contentItemIdentifier", line);
    if (record.duration != finiteNumberIn(payload, "duration") || record.elapsed != finiteNumberIn(payload, "elapsedTime"))
        mismatch("duration or elapsedTime", line);
    if (!TrackTime::isWithinMaximum(record.duration.value_or(0)) || !TrackTime::isWithinMaximum(record.elapsed.value_or(0)))
        mismatch("a duration or elapsedTime past a track's longest length", line);
    if (record.playing != state.isPlaying())
        mismatch("playing", line);
    const qint64 second = nowMs / 1000;
    if (record.timestamp != double(second))
        mismatch("timestamp", line);
    const std::optional<QString> sentArtwork = textIn(payload, "artworkData");
    if (artwork.has_value() != sentArtwork.has_value() || (artwork && *sentArtwork != QString::fromStdString(*artwork)))
        mismatch("artworkData", line);
    const std::optional<QString> artworkURL = textIn(payload, "artworkURL");
    if (record.artworkURL != artworkURL
        || (artworkURL && *artworkURL != DBusValues::text(state.metadata.value(QStringLiteral("mpris:artUrl")))))
        mismatch("artworkURL", line);
    if (!state.trackIdHolds && record.contentItemIdentifier)
        mismatch("contentItemIdentifier of a track id that does not hold", line);
    if (record.shuffle != state.settings.shuffle || record.canSeek != state.canSeek)
        mismatch("shuffle or canSeek", line);
    static const std::pair<const char*, RepeatMode> loops[] = {
        {"None", RepeatMode::off}, {"Playlist", RepeatMode::all}, {"Track", RepeatMode::one}};
    std::optional<RepeatMode> repeat;
    for (const auto& [loopStatus, mode] : loops) {
        if (state.settings.loopStatus == QLatin1StringView(loopStatus))
            repeat = mode;
    }
    if (record.repeat != repeat)
        mismatch("repeat", line);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    silenceQtMessages();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::vector<DBusValueText::Entry> entries =
        DBusValueText::parse({reinterpret_cast<const char*>(data), size});

    PlayerState state;
    state.busName = QStringLiteral("org.mpris.MediaPlayer2.fuzz");
    qint64 readAtMs = 1'700'000'000'000;
    qint64 nowMs = readAtMs + 1'500;

    // Properties go in batches, as answers do: a name seen again starts the next answer.
    QVariantMap batch;
    for (const DBusValueText::Entry& entry : entries) {
        if (entry.name == u"@bus") {
            state.busName = entry.value.toString();
        } else if (entry.name == u"@read") {
            readAtMs = clockReading(entry.value);
        } else if (entry.name == u"@now") {
            nowMs = clockReading(entry.value);
        } else if (entry.name == u"@seek") {
            state.positionMicroseconds = entry.value.toLongLong();
            state.positionReadAtMs = readAtMs;
        } else if (entry.name == u"DesktopEntry") {
            // Read from the root interface, as the helper does.
            const QVariant desktopEntry = DBusValues::plain(entry.value);
            if (desktopEntry.metaType().id() == QMetaType::QString)
                state.desktopEntry = desktopEntry.toString();
        } else {
            if (batch.contains(entry.name)) {
                applyPlayerProperties(state, batch, readAtMs);
                batch.clear();
            }
            batch.insert(entry.name, entry.value);
        }
    }
    applyPlayerProperties(state, batch, readAtMs);

    // The helper sends the cover only when the player names a local file; any bytes stand in.
    const QByteArray artwork = artworkFilePath(state.metadata).isEmpty() ? QByteArray() : QByteArrayLiteral("aGk=");
    static const TidalIdentities tidal;  // the built-in ids, whatever the config file says
    const QJsonObject payload = playerPayload(state, tidal, nowMs, artwork);
    checkReadBack(payload, state, nowMs);
    return 0;
}
