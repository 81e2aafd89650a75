#pragma once

// The playback commands Vellum sends to TIDAL, the same from the panel's button to the
// player, whichever way carries them out (the adapter, TIDAL's own player, its menu).
enum class PlayerCommand { playPause, next, previous, shuffle, repeat };
