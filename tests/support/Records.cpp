#include "Records.h"

#include "TidalIdentity.h"

#include <utility>

NowPlaying tidalRecord(std::optional<QString> artist, std::optional<QString> album, std::optional<QString> title)
{
    NowPlaying record;
    record.bundleIdentifier = TidalIdentity::bundleIdentifier;
    record.artist = std::move(artist);
    record.album = std::move(album);
    record.title = std::move(title);
    return record;
}

QByteArray streamDataLine(const QByteArray& payload)
{
    return R"({"type":"data","payload":)" + payload + "}\n";
}
