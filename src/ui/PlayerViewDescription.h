#pragma once

#include <QJsonObject>

class PlayerView;

// What the player view shows, as data: which block, the texts as displayed (after
// cutting), each button's symbol, accessible name and frame in the view's coordinates,
// the progress and both time labels, and the context menu's items ("-" for a separator).
QJsonObject describePlayerView(PlayerView& view);
