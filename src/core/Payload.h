#pragma once

// One payload dictionary from the now-playing adapter: a JSON object, seen through
// simdjson's DOM. It is a view into the parser's memory, valid only during the call
// that hands it over; copy out what must outlive it.
namespace simdjson::dom {
class object;
}

using Payload = simdjson::dom::object;
