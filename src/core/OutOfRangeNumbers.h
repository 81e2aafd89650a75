#pragma once

#include <optional>
#include <string>
#include <string_view>

// simdjson's DOM parser refuses a whole document when one of its numbers is an integer
// beyond 64 bits or a value beyond the double range, although such a document is valid
// JSON. This rewrites those numbers (outside strings) as doubles it accepts: the nearest
// double, or the largest finite one when the magnitude is beyond the double range.
// Every other byte is kept. Answers nothing when there was nothing to rewrite.
std::optional<std::string> rewriteOutOfRangeNumbers(std::string_view json);
