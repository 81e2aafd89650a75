#pragma once

#include <QByteArray>

#include <optional>
#include <string_view>

// Standard base64 (RFC 4648 alphabet with "+" and "/"), padded with "=" to a multiple of
// four characters. Anything else, white space and line breaks included, is refused.
std::optional<QByteArray> decodeStrictBase64(std::string_view text);
