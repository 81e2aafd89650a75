#pragma once

class DemoPlayer;

// Prints the player's state on standard output, one JSON object a line ({"title", "status",
// "shuffle", "trackid"}), now and after every change: how a test watches a player that is
// not on the bus.
void reportStateChanges(DemoPlayer& player);
