#include "base64.h"

#include <array>
#include <cstdio>
#include <string>

namespace veltrin::app::internal {

namespace {

constexpr std::int8_t kNotInAlphabet = -1;

constexpr std::array<std::int8_t, 256> makeDecodeTable() {
    std::array<std::int8_t, 256> table{};
    table.fill(kNotInAlphabet);
    constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (std::size_t i = 0; i < alphabet.size(); ++i) {
        table[static_cast<unsigned char>(alphabet[i])] = static_cast<std::int8_t>(i);
    }
    return table;
}

constexpr auto kDecodeTable = makeDecodeTable();

[[noreturn]] void fail(const std::string& reason) {
    throw Base64FormatError("Invalid Base64 content: " + reason);
}

// Control characters and bytes outside ASCII are shown by code so the text stays readable.
std::string describeCharacter(unsigned char c) {
    char buffer[32];
    if (c >= 0x21 && c < 0x7F) {
        std::snprintf(buffer, sizeof buffer, "'%c'", static_cast<char>(c));
    } else if (c < 0x80) {
        std::snprintf(buffer, sizeof buffer, "U+%04X", static_cast<unsigned>(c));
    } else {
        std::snprintf(buffer, sizeof buffer, "byte 0x%02X", static_cast<unsigned>(c));
    }
    return buffer;
}

}  // namespace

std::vector<std::uint8_t> decodeBase64(std::string_view text) {
    std::size_t firstPadding = std::string_view::npos;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '=') {
            if (firstPadding == std::string_view::npos) firstPadding = i;
            continue;
        }
        if (kDecodeTable[c] == kNotInAlphabet) {
            fail("character " + describeCharacter(c) + " at position " + std::to_string(i) +
                 " is not in the Base64 alphabet");
        }
        if (firstPadding != std::string_view::npos) {
            fail("padding '=' at position " + std::to_string(firstPadding) + " is not at the end");
        }
    }
    if (text.size() % 4 != 0) {
        fail("length " + std::to_string(text.size()) + " is not a multiple of 4 (padding is missing)");
    }
    const std::size_t padding = firstPadding == std::string_view::npos ? 0 : text.size() - firstPadding;
    if (padding > 2) {
        fail("padding '=' at position " + std::to_string(firstPadding) + " is more than a group can hold");
    }

    std::vector<std::uint8_t> bytes;
    bytes.reserve(text.size() / 4 * 3);
    for (std::size_t group = 0; group < text.size(); group += 4) {
        std::uint32_t bits = 0;
        int sextets = 0;
        for (std::size_t i = group; i < group + 4; ++i) {
            const auto c = static_cast<unsigned char>(text[i]);
            if (c == '=') break;
            bits = (bits << 6) | static_cast<std::uint32_t>(kDecodeTable[c]);
            ++sextets;
        }
        bits <<= 6 * (4 - sextets);
        bytes.push_back(static_cast<std::uint8_t>(bits >> 16));
        if (sextets > 2) bytes.push_back(static_cast<std::uint8_t>(bits >> 8));
        if (sextets > 3) bytes.push_back(static_cast<std::uint8_t>(bits));
    }
    return bytes;
}

}  // namespace veltrin::app::internal
