#pragma once

#include "NowPlaying.h"

#include <QString>

#include <optional>

// The status item's text for a record: "Title — Artist" (the title alone when the record
// names no artist, or `withArtist` is false), at most 30 user-perceived characters; a longer
// text keeps its first 29, trimmed of spaces and tabs at both ends, followed by "…". Absent
// while no track is known.
std::optional<QString> menuBarTitle(const NowPlaying& now, bool withArtist = true);
