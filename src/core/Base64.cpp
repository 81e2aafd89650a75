#include "Base64.h"

#include <array>

namespace {

constexpr unsigned char invalid = 0xFF;

constexpr std::array<unsigned char, 256> makeDecodeTable()
{
    std::array<unsigned char, 256> table{};
    table.fill(invalid);
    constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (std::size_t i = 0; i < alphabet.size(); ++i)
        table[static_cast<unsigned char>(alphabet[i])] = static_cast<unsigned char>(i);
    return table;
}

constexpr std::array<unsigned char, 256> decodeTable = makeDecodeTable();

}  // namespace

std::optional<QByteArray> decodeStrictBase64(std::string_view text)
{
    if (text.size() % 4 != 0)
        return std::nullopt;
    std::size_t padding = 0;
    if (!text.empty() && text.back() == '=')
        padding = text[text.size() - 2] == '=' ? 2 : 1;

    QByteArray bytes;
    bytes.resize(qsizetype(text.size() / 4 * 3 - padding));
    char* out = bytes.data();
    const std::size_t dataLength = text.size() - padding;
    std::uint32_t group = 0;
    for (std::size_t i = 0; i < dataLength; ++i) {
        const unsigned char sextet = decodeTable[static_cast<unsigned char>(text[i])];
        if (sextet == invalid)
            return std::nullopt;  // also any "=" before the padding
        group = (group << 6) | sextet;
        if (i % 4 == 3) {
            *out++ = char(group >> 16);
            *out++ = char(group >> 8);
            *out++ = char(group);
            group = 0;
        }
    }
    // The last group: two characters give one byte, three give two.
    if (padding == 2) {
        *out++ = char(group >> 4);
    } else if (padding == 1) {
        *out++ = char(group >> 10);
        *out++ = char(group >> 2);
    }
    return bytes;
}
