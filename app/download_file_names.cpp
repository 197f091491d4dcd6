#include "download_file_names.h"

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
    if (number.size() == 1) return number[0] >= '1' && number[0] <= '9';
    // Windows also takes the superscript digits one to three (U+00B9, U+00B2, U+00B3).
    return number == "\xC2\xB9" || number == "\xC2\xB2" || number == "\xC2\xB3";
}

}  // namespace

std::string _safeFileName(const std::string& utf8Name) {
    std::string replaced = utf8Name;
    for (char& c : replaced) {
        if (static_cast<unsigned char>(c) < 0x20 || kUnsafeCharacters.find(c) != std::string_view::npos) c = '_';
    }
    std::string_view trimmed = replaced;
    while (std::size_t n = whiteSpaceAtStart(trimmed)) trimmed.remove_prefix(n);
    while (std::size_t n = whiteSpaceAtEnd(trimmed)) trimmed.remove_suffix(n);
    return trimmed.empty() ? std::string(kDefaultFileName) : std::string(trimmed);
}

std::string avoidDeviceName(const std::string& name, bool deviceNamesReserved) {
    if (!deviceNamesReserved) return name;
    std::string_view stem = std::string_view(name).substr(0, name.find('.'));
    // Windows ignores spaces at the end of the part before the extension ("CON .txt").
    while (stem.ends_with(' ')) stem.remove_suffix(1);
    return isDeviceStem(stem) ? "_" + name : name;
}

std::string timestampedFileName(const std::string& name, std::int64_t millisecondsSinceEpoch, int counter) {
    const std::size_t dot = name.rfind('.');
    // A dot at the very start marks a hidden name (.env), not an extension.
    const bool hasExtension = dot != std::string::npos && dot >= 1;
    std::string base = hasExtension ? name.substr(0, dot) : name;
    std::string extension = hasExtension ? name.substr(dot) : std::string();
    std::string result = base + "_" + std::to_string(millisecondsSinceEpoch);
    if (counter >= 2) result += "_" + std::to_string(counter);
    return result + extension;
}

DownloadNameSequence::DownloadNameSequence(std::string name, bool nameTaken, Clock clock)
    : name_(std::move(name)), nameTaken_(nameTaken), clock_(std::move(clock)) {}

std::string DownloadNameSequence::next() {
    const int attempt = tried_++;
    if (!nameTaken_ && attempt == 0) return name_;
    // Counting from the first time-stamped attempt: 1 is the plain stamp, 2 and on add a counter.
    const int stamped = nameTaken_ ? attempt + 1 : attempt;
    if (stamped == 1) stamp_ = clock_();
    return timestampedFileName(name_, stamp_, stamped);
}

std::int64_t wallClockMilliseconds() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace veltrin::app::internal
