#include "download_file_names.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <string_view>

namespace veltrin::app::internal {

namespace {

constexpr std::string_view kDefaultFileName = "download.bin";
constexpr std::string_view kUnsafeCharacters = "<>:\"/\\|?*";

// UTF-8 forms of the white space that is trimmed. The control characters among it never reach
// the trimming: they have been replaced by "_" before. Matching encoded sequences at either
// end is safe because a UTF-8 sequence never starts inside another character.
constexpr std::array<std::string_view, 20> kWhiteSpace = {
    " ",             // U+0020
    "\xC2\x85",      // U+0085
    "\xC2\xA0",      // U+00A0
    "\xE1\x9A\x80",  // U+1680
    "\xE2\x80\x80",
    "\xE2\x80\x81",
    "\xE2\x80\x82",
    "\xE2\x80\x83",
    "\xE2\x80\x84",
    "\xE2\x80\x85",
    "\xE2\x80\x86",
    "\xE2\x80\x87",
    "\xE2\x80\x88",
    "\xE2\x80\x89",
    "\xE2\x80\x8A",  // U+2000 to U+200A
    "\xE2\x80\xA8",  // U+2028
    "\xE2\x80\xA9",  // U+2029
    "\xE2\x80\xAF",  // U+202F
    "\xE2\x81\x9F",  // U+205F
    "\xE3\x80\x80",  // U+3000
};
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";  // U+FEFF

std::size_t whiteSpaceAtStart(std::string_view text) {
    for (auto space : kWhiteSpace) {
        if (text.starts_with(space)) return space.size();
    }
    return text.starts_with(kByteOrderMark) ? kByteOrderMark.size() : 0;
}

std::size_t whiteSpaceAtEnd(std::string_view text) {
    for (auto space : kWhiteSpace) {
        if (text.ends_with(space)) return space.size();
    }
    return text.ends_with(kByteOrderMark) ? kByteOrderMark.size() : 0;
}

char asciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool isDeviceStem(std::string_view stem) {
    std::string upper;
    for (char c : stem) upper += asciiUpper(c);
    if (upper == "CON" || upper == "PRN" || upper == "AUX" || upper == "NUL" || upper == "CONIN$" ||
        upper == "CONOUT$") {
        return true;
    }
    std::string_view view = upper;
    if (!view.starts_with("COM") && !view.starts_with("LPT")) return false;
    std::string_view number = view.substr(3);
    if (number.size() == 1) return number[0] >= '0' && number[0] <= '9';
    // Windows also takes the superscript digits one to three (U+00B9, U+00B2, U+00B3).
    return number == "\xC2\xB9" || number == "\xC2\xB2" || number == "\xC2\xB3";
}

// Where the last character that starts at or before `end` begins, so a cut never splits one.
std::size_t characterBoundaryAtOrBefore(std::string_view text, std::size_t end) {
    while (end > 0 && end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return end;
}

// The extension kept when a name is shortened or stamped: from the last dot, unless that dot
// starts the name (a hidden name such as .env has none).
std::size_t extensionStart(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    return dot != std::string_view::npos && dot >= 1 ? dot : name.size();
}

// Cuts `base` so that base + tail fits the rules; the tail (time stamp and extension) is kept
// whole unless it alone is longer than half the limit, when it is no real extension and is cut
// from its end instead.
std::string fitWithTail(std::string_view base, std::string_view tail, const NameRules& rules) {
    if (nameLength(base, rules) + nameLength(tail, rules) <= rules.limit) return std::string(base) + std::string(tail);
    if (nameLength(tail, rules) > rules.limit / 2) {
        std::string whole = std::string(base) + std::string(tail);
        std::string_view view = whole;
        std::size_t end = view.size();
        while (end > 0 && nameLength(view.substr(0, end), rules) > rules.limit)
            end = characterBoundaryAtOrBefore(view, end - 1);
        return whole.substr(0, end);
    }
    std::size_t end = base.size();
    const std::size_t room = rules.limit - nameLength(tail, rules);
    while (end > 0 && nameLength(base.substr(0, end), rules) > room) end = characterBoundaryAtOrBefore(base, end - 1);
    return std::string(base.substr(0, end)) + std::string(tail);
}

void trimTrailingDotsAndSpaces(std::string& name) {
    while (!name.empty() && (name.back() == '.' || name.back() == ' ')) name.pop_back();
}

}  // namespace

std::size_t utf8SequenceLength(std::string_view text, std::size_t i) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const std::size_t length = lead >= 0xF0 && lead <= 0xF4   ? 4
                               : lead >= 0xE0 && lead <= 0xEF ? 3
                               : lead >= 0xC2 && lead <= 0xDF ? 2
                                                              : 1;
    if (i + length > text.size()) return 1;
    for (std::size_t k = 1; k < length; ++k)
        if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return 1;
    return length;
}

bool isInvisibleFormatCharacter(std::string_view c) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(c[i]); };
    if (c.size() == 2) {
        if (c == "\xD8\x9C") return true;                                // U+061C
        return byte(0) == 0xC2 && (byte(1) == 0xAD || byte(1) == 0x85);  // U+00AD, U+0085
    }
    if (c.size() != 3) return false;
    if (c == "\xE3\x85\xA4" || c == "\xEF\xBB\xBF") return true;  // U+3164, U+FEFF
    if (byte(0) != 0xE2) return false;
    const auto second = byte(1);
    const auto third = byte(2);
    // U+200B to U+200F, U+2028 to U+202E
    if (second == 0x80) return (third >= 0x8B && third <= 0x8F) || (third >= 0xA8 && third <= 0xAE);
    // U+2060 to U+2064, U+2066 to U+206F
    if (second == 0x81) return (third >= 0xA0 && third <= 0xA4) || (third >= 0xA6 && third <= 0xAF);
    return false;
}

std::size_t nameLength(std::string_view name, const NameRules& rules) {
    if (!rules.windows) return name.size();
    std::size_t units = 0;
    for (std::size_t i = 0; i < name.size();) {
        const std::size_t length = utf8SequenceLength(name, i);
        units += length == 4 ? 2 : 1;  // outside the Basic Multilingual Plane: a surrogate pair
        i += length;
    }
    return units;
}

std::string fitFileName(const std::string& safeName, const NameRules& rules) {
    std::string name = safeName;
    if (rules.windows) trimTrailingDotsAndSpaces(name);
    if (name.empty()) name = kDefaultFileName;
    // The device guard's "_" comes before the fitting, so it counts against the limit; the cut
    // keeps the start of the name, so the guard still holds after it.
    name = avoidDeviceName(name, rules.windows);
    const std::size_t dot = extensionStart(name);
    name = fitWithTail(std::string_view(name).substr(0, dot), std::string_view(name).substr(dot), rules);
    if (rules.windows) trimTrailingDotsAndSpaces(name);
    return name.empty() ? std::string(kDefaultFileName) : name;
}

std::string _safeFileName(const std::string& utf8Name) {
    // White space that is also invisible (U+FEFF, U+2028, ...) is trimmed from the ends like
    // any white space, and replaced where it stands inside the name.
    auto replace = [](std::string_view name, bool keepWhiteSpace) {
        std::string replaced;
        replaced.reserve(name.size());
        for (std::size_t i = 0; i < name.size();) {
            const auto lead = static_cast<unsigned char>(name[i]);
            const std::size_t length = utf8SequenceLength(name, i);
            const std::string_view character(name.data() + i, length);
            i += length;
            const bool invisible =
                isInvisibleFormatCharacter(character) && !(keepWhiteSpace && whiteSpaceAtStart(character) == length);
            if (lead < 0x20 || kUnsafeCharacters.find(static_cast<char>(lead)) != std::string_view::npos || invisible) {
                replaced += '_';
            } else {
                replaced += character;
            }
        }
        return replaced;
    };
    const std::string replaced = replace(utf8Name, true);
    std::string_view trimmed = replaced;
    while (std::size_t n = whiteSpaceAtStart(trimmed)) trimmed.remove_prefix(n);
    while (std::size_t n = whiteSpaceAtEnd(trimmed)) trimmed.remove_suffix(n);
    if (trimmed.empty()) return std::string(kDefaultFileName);
    std::string safe = replace(trimmed, false);
    // A name that starts with a dot is hidden, and in a home folder it can be a login script
    // (.profile, .xprofile) that the desktop runs.
    if (safe.front() == '.') safe.front() = '_';
    return safe;
}

std::string avoidDeviceName(const std::string& name, bool deviceNamesReserved) {
    if (!deviceNamesReserved) return name;
    std::string_view stem = std::string_view(name).substr(0, name.find('.'));
    // Windows ignores spaces at the end of the part before the extension ("CON .txt").
    while (stem.ends_with(' ')) stem.remove_suffix(1);
    return isDeviceStem(stem) ? "_" + name : name;
}

std::string timestampedFileName(const std::string& name, std::int64_t millisecondsSinceEpoch, int counter,
                                const NameRules& rules) {
    // A dot at the very start marks a hidden name (.env), not an extension.
    const std::size_t dot = extensionStart(name);
    std::string tail = "_" + std::to_string(millisecondsSinceEpoch);
    if (counter >= 2) tail += "_" + std::to_string(counter);
    tail += name.substr(dot);
    std::string stamped = fitWithTail(std::string_view(name).substr(0, dot), tail, rules);
    // A cut inside a long extension can end on a dot or a space, which Windows would drop.
    if (rules.windows) trimTrailingDotsAndSpaces(stamped);
    return stamped.empty() ? std::string(kDefaultFileName) : stamped;
}

DownloadNameSequence::DownloadNameSequence(std::string name, bool nameTaken, Clock clock, NameRules rules)
    : name_(std::move(name)), nameTaken_(nameTaken), clock_(std::move(clock)), rules_(rules) {}

std::string DownloadNameSequence::next() {
    const int attempt = tried_++;
    if (!nameTaken_ && attempt == 0) return name_;
    // Counting from the first time-stamped attempt: 1 is the plain stamp, 2 and on add a counter.
    const int stamped = nameTaken_ ? attempt + 1 : attempt;
    if (stamped == 1) stamp_ = clock_();
    return timestampedFileName(name_, stamp_, stamped, rules_);
}

std::int64_t wallClockMilliseconds() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace veltrin::app::internal
