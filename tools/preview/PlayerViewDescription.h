#pragma once

#include <QJsonObject>

class PlayerView;

// What the player view shows, as data: which block, the texts as displayed (after
// cutting), each button's symbol, accessible name and frame in the view's coordinates,
// and for shuffle and repeat their state ("on", "off", "unknown", or "one" for repeat),
// the progress, both time labels and whether the bar seeks, and the context menu's items
// ("-" for a separator).
QJsonObject describePlayerView(PlayerView& view);
