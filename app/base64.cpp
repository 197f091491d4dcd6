#include "base64.h"

#include <algorithm>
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

[[noreturn]] void fail(const std::string& reason) { throw Base64FormatError("Invalid Base64 content: " + reason); }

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

// Finds what is wrong with a text and throws the error that says so; returns the padding length
// of a valid text.
static std::size_t validate(std::string_view text) {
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
    return padding;
}

namespace {

// The padding of a text whose length and end look right; the slower validation names the
// fault of one that does not.
std::size_t paddingOf(std::string_view text) {
    std::size_t padding = 0;
    if (text.size() % 4 != 0) validate(text);
    while (padding < text.size() && padding < 3 && text[text.size() - 1 - padding] == '=') ++padding;
    if (padding > 2) validate(text);
    return padding;
}

// Decodes whole groups of four; the result is negative when any character was outside the
// alphabet (an '=' included), for the caller to name the fault.
std::int8_t decodeGroups(const unsigned char* in, std::size_t groups, std::uint8_t* out) {
    std::int8_t invalid = 0;
    for (std::size_t g = 0; g < groups; ++g, in += 4, out += 3) {
        const std::int8_t a = kDecodeTable[in[0]], b = kDecodeTable[in[1]], c = kDecodeTable[in[2]],
                          d = kDecodeTable[in[3]];
        // An OR of values of the table (all in the int8 range) stays in that range.
        invalid |= static_cast<std::int8_t>(a | b | c | d);  // NOLINT(bugprone-narrowing-conversions)
        const std::uint32_t bits = static_cast<std::uint32_t>(a & 63) << 18 | static_cast<std::uint32_t>(b & 63) << 12 |
                                   static_cast<std::uint32_t>(c & 63) << 6 | static_cast<std::uint32_t>(d & 63);
        out[0] = static_cast<std::uint8_t>(bits >> 16);
        out[1] = static_cast<std::uint8_t>(bits >> 8);
        out[2] = static_cast<std::uint8_t>(bits);
    }
    return invalid;
}

// The padded last group: one or two bytes.
std::int8_t decodeLastGroup(const unsigned char* in, std::size_t padding, std::uint8_t* out) {
    // NOLINTNEXTLINE(bugprone-narrowing-conversions): as above, the OR stays in the int8 range.
    const std::int8_t invalid =
        static_cast<std::int8_t>(kDecodeTable[in[0]] | kDecodeTable[in[1]] | (padding == 1 ? kDecodeTable[in[2]] : 0));
    if (invalid < 0) return invalid;
    std::uint32_t bits =
        static_cast<std::uint32_t>(kDecodeTable[in[0]]) << 18 | static_cast<std::uint32_t>(kDecodeTable[in[1]]) << 12;
    if (padding == 1) bits |= static_cast<std::uint32_t>(kDecodeTable[in[2]]) << 6;
    out[0] = static_cast<std::uint8_t>(bits >> 16);
    if (padding == 1) out[1] = static_cast<std::uint8_t>(bits >> 8);
    return 0;
}

}  // namespace

std::vector<std::uint8_t> decodeBase64(std::string_view text) {
    // Most texts are valid: a quick look at the length and the end decides the padding, and any
    // character outside the alphabet shows up as a negative table entry during decoding; only
    // then does the slower pass find and name the fault.
    const std::size_t padding = paddingOf(text);
    const std::size_t groups = text.size() / 4;
    std::vector<std::uint8_t> bytes(groups * 3 - padding);
    const auto* in = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t whole = padding ? groups - 1 : groups;
    std::int8_t invalid = decodeGroups(in, whole, bytes.data());
    if (padding)
        invalid =
            static_cast<std::int8_t>(invalid | decodeLastGroup(in + whole * 4, padding, bytes.data() + whole * 3));
    if (invalid < 0) validate(text);
    return bytes;
}

void decodeBase64InChunks(std::string_view text, const Base64Sink& sink, std::size_t chunkBytes) {
    const std::size_t padding = paddingOf(text);
    const std::size_t groups = text.size() / 4;
    const std::size_t whole = padding ? groups - 1 : groups;
    const std::size_t groupsPerChunk = std::max<std::size_t>(chunkBytes / 3, 1);
    std::vector<std::uint8_t> buffer(std::min(whole, groupsPerChunk) * 3 + 3);
    const auto* in = reinterpret_cast<const unsigned char*>(text.data());
    for (std::size_t done = 0; done < whole;) {
        const std::size_t n = std::min(groupsPerChunk, whole - done);
        if (decodeGroups(in + done * 4, n, buffer.data()) < 0) validate(text);
        sink(buffer.data(), n * 3);
        done += n;
    }
    if (padding) {
        if (decodeLastGroup(in + whole * 4, padding, buffer.data()) < 0) validate(text);
        sink(buffer.data(), 3 - padding);
    }
}

}  // namespace veltrin::app::internal
