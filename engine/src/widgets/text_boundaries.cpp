/*
 * Finds character and word edges in UTF-8 text, with positions given as byte offsets. The public
 * functions that step by character or word first snap the offset back to the start of a code
 * point, then move with the code point helpers, which step over continuation bytes. Characters are
 * approximated by a fixed set of extending code points and the joiner U+200D, and word steps build
 * on character steps so that they do not stop inside one.
 */
#include <cstdint>

#include "engine/widgets/text_editing.h"

namespace veltrin::text_boundaries {

namespace {

// UTF-8 continuation bytes have 10 as their top two bits.
bool continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// The code point that starts at a boundary (a broken sequence reads as its lead byte).
char32_t decodeAt(std::string_view text, std::size_t i) {
    auto c = static_cast<unsigned char>(text[i]);
    // The lead byte's high bits give the length: 0xC3 starts two bytes, 0xE2 three and 0xF0 four.
    // A stray continuation byte counts as one.
    int length = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
    if (length == 1) return c;
    if (i + static_cast<std::size_t>(length) > text.size()) return c;
    // The shift leaves only the lead byte's payload bits. For C3 A9 the mask is 0x1F, giving 3,
    // and the loop makes (3 << 6) | 0x29 = 0xE9.
    char32_t cp = c & (0x7F >> length);
    for (int k = 1; k < length; ++k) {
        auto next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
        if (!continuation(next)) return c;
        cp = (cp << 6) | (next & 0x3F);
    }
    return cp;
}

std::size_t nextCodePoint(std::string_view text, std::size_t i) {
    if (i >= text.size()) return text.size();
    // Moves at least one byte even on malformed text, so loops built on it always end.
    ++i;
    while (i < text.size() && continuation(static_cast<unsigned char>(text[i]))) ++i;
    return i;
}

std::size_t previousCodePoint(std::string_view text, std::size_t i) {
    if (i == 0) return 0;
    --i;
    while (i > 0 && continuation(static_cast<unsigned char>(text[i]))) --i;
    return i;
}

// Code points that never start a character of their own: they belong to the one before.
bool extends(char32_t cp) {
    return (cp >= 0x0300 && cp <= 0x036F) || (cp >= 0x0483 && cp <= 0x0489) || (cp >= 0x0591 && cp <= 0x05BD) ||
           (cp >= 0x0610 && cp <= 0x061A) || (cp >= 0x064B && cp <= 0x065F) || (cp >= 0x1AB0 && cp <= 0x1AFF) ||
           (cp >= 0x1DC0 && cp <= 0x1DFF) || (cp >= 0x20D0 && cp <= 0x20FF) || (cp >= 0xFE00 && cp <= 0xFE0F) ||
           (cp >= 0xFE20 && cp <= 0xFE2F) || (cp >= 0x1F3FB && cp <= 0x1F3FF) || (cp >= 0xE0100 && cp <= 0xE01EF) ||
           cp == 0x200D;
}

bool wordCharacter(char32_t cp) {
    if (cp < 0x80) return (cp >= '0' && cp <= '9') || (cp >= 'a' && cp <= 'z') || (cp >= 'A' && cp <= 'Z') || cp == '_';
    // Beyond ASCII: letters of every script count, the common spaces and punctuation do not.
    return !(cp == 0xA0 || (cp >= 0x2000 && cp <= 0x206F) || (cp >= 0x3000 && cp <= 0x3003) ||
             (cp >= 0xFF01 && cp <= 0xFF0F));
}

}  // namespace

bool wordCharacterAt(std::string_view text, std::size_t index) {
    return index < text.size() && wordCharacter(decodeAt(text, snap(text, index)));
}

// In a two-byte character at offset 0, index 1 goes back to 0; anything past the end becomes the
// text's size.
std::size_t snap(std::string_view text, std::size_t index) {
    if (index >= text.size()) return text.size();
    while (index > 0 && continuation(static_cast<unsigned char>(text[index]))) --index;
    return index;
}

// For "e", U+0301 and "x", offset 0 leads to 3: one byte for the letter and two for the accent.
std::size_t nextCharacter(std::string_view text, std::size_t index) {
    std::size_t i = nextCodePoint(text, snap(text, index));
    // A joiner also takes the code point it joins on.
    while (i < text.size()) {
        char32_t cp = decodeAt(text, i);
        if (!extends(cp)) break;
        i = nextCodePoint(text, i);
        // U+1F469, U+200D, U+1F4BB take 4, 3 and 4 bytes, so the step from 0 ends at 11.
        if (cp == 0x200D && i < text.size()) i = nextCodePoint(text, i);
    }
    return i;
}

std::size_t previousCharacter(std::string_view text, std::size_t index) {
    std::size_t i = snap(text, index);
    while (i > 0) {
        i = previousCodePoint(text, i);
        if (i == 0) break;
        char32_t cp = decodeAt(text, i);
        if (extends(cp)) continue;
        // A code point right after a joiner belongs to the sequence before it.
        std::size_t before = previousCodePoint(text, i);
        // From 11 in that same sequence, U+1F4BB at 7 follows the joiner at 4, so the walk goes on
        // to 0.
        if (decodeAt(text, before) == 0x200D) continue;
        break;
    }
    return i;
}

// Skips separators, then the word before them: in "hello, world" offset 7 goes to 5, then to 0.
std::size_t previousWord(std::string_view text, std::size_t index) {
    std::size_t i = snap(text, index);
    while (i > 0 && !wordCharacter(decodeAt(text, previousCodePoint(text, i)))) i = previousCodePoint(text, i);
    while (i > 0 && wordCharacter(decodeAt(text, previousCodePoint(text, i)))) i = previousCharacter(text, i);
    return i;
}

// Stops at the end of a word, not at the start of the next: in "hello, world" offset 5 passes 7
// and ends at 12.
std::size_t nextWord(std::string_view text, std::size_t index) {
    std::size_t i = snap(text, index);
    while (i < text.size() && !wordCharacter(decodeAt(text, i))) i = nextCodePoint(text, i);
    while (i < text.size() && wordCharacter(decodeAt(text, i))) i = nextCharacter(text, i);
    return i;
}

// Counts lead bytes before the index, so an index inside a code point counts that code point as
// well.
std::size_t codePointsBefore(std::string_view text, std::size_t index) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < index && i < text.size(); ++i)
        if (!continuation(static_cast<unsigned char>(text[i]))) ++count;
    return count;
}

// A count beyond the text gives its size.
std::size_t byteOffsetOfCodePoint(std::string_view text, std::size_t codePoints) {
    std::size_t i = 0;
    for (std::size_t n = 0; n < codePoints && i < text.size(); ++n) i = nextCodePoint(text, i);
    return i;
}

}  // namespace veltrin::text_boundaries
