#pragma once

// How long the adapter's stream gathers a player's changes into one line (a player tells
// a new track in several signals): the helper's default, and the window Vellum asks for.
namespace StreamDebounce {

constexpr int defaultMs = 200;

}  // namespace StreamDebounce
