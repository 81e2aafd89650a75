#pragma once

#include <optional>
#include <string_view>

// A strict reader of the internet date-time form (RFC 3339) without fractional seconds:
// "YYYY-MM-DDTHH:MM:SS" followed by "Z" or "+hh:mm" / "-hh:mm". Anything else, including
// fractional seconds, lower-case designators or impossible calendar values, is refused.
// Stateless, so it is safe from any thread.
namespace InternetDateTime {

// Seconds since 1970-01-01T00:00:00Z, or nothing when the text is not exactly that form.
std::optional<double> parse(std::string_view text);

}  // namespace InternetDateTime
