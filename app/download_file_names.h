#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace veltrin::app::internal {

// Makes a name a page suggested usable as a file name: the characters that file systems
// refuse or read as path syntax (< > : " / \ | ? * and U+0000 to U+001F) become "_", and so do
// the invisible characters that reorder text (so "invoice\u202Efdp.exe" cannot pass for a
// PDF); Unicode white space is trimmed from both ends, and a leading dot (a hidden name) becomes
// "_". Never empty: "download.bin" stands in.
std::string _safeFileName(const std::string& utf8Name);

// Whether one UTF-8 encoded character is invisible and can disguise a name or a notice: the
// bidirectional controls (U+061C, U+200E, U+200F, U+202A to U+202E, U+2066 to U+206F), the
// zero-width and filler characters (U+00AD, U+200B to U+200D, U+2060 to U+2064, U+3164,
// U+FEFF) and the line separators that are not line breaks to the eye (U+0085, U+2028, U+2029).
bool isInvisibleFormatCharacter(std::string_view utf8Character);

// The length of the UTF-8 character that starts at `i`: 2 to 4 for a well-formed sequence, 1
// for an ASCII byte and for any byte that starts no well-formed sequence (so a control
// character can never hide inside a malformed one).
std::size_t utf8SequenceLength(std::string_view text, std::size_t i);

// What a file system accepts as one name.
struct NameRules {
    bool windows = false;     // device names, no trailing dots or spaces, length in UTF-16 units
    std::size_t limit = 255;  // bytes on POSIX file systems, UTF-16 units on Windows
    static NameRules posix() { return {false, 255}; }
    static NameRules win32() { return {true, 255}; }
};

// The length of a UTF-8 name as the rules count it.
std::size_t nameLength(std::string_view name, const NameRules& rules);

// Turns a safe name into one the file system takes as it is: on Windows trailing dots and
// spaces go (the system would drop them anyway, and the notice must show the real path) and a
// device name gets a leading "_"; a name too long is shortened before its extension.
std::string fitFileName(const std::string& safeName, const NameRules& rules);

// Windows opens a device instead of a file for CON, PRN, AUX, NUL, CONIN$, CONOUT$,
// COM1-COM9 and LPT1-LPT9 (also with superscript digits), in any case and whatever extension
// follows. With deviceNamesReserved such a name gets a leading "_"; other names are returned
// as they are.
std::string avoidDeviceName(const std::string& name, bool deviceNamesReserved);

// The name used when `name` is taken: "_" and the time stamp go between base and extension
// (archive.tar.gz -> archive.tar_T.gz, .env -> .env_T, a. -> a_T.). A counter of 2 or more
// is added after the time stamp for saves that clash within the same millisecond.
// The result is shortened before its extension when the rules' limit needs it.
std::string timestampedFileName(const std::string& name, std::int64_t millisecondsSinceEpoch, int counter = 1,
                                const NameRules& rules = NameRules::posix());

// The file names one save tries, in order: the name itself unless it was found taken, then
// its time-stamped form, then that form with a counter. The time stamp is read from the clock
// once, when it is first needed.
class DownloadNameSequence {
public:
    using Clock = std::function<std::int64_t()>;
    DownloadNameSequence(std::string name, bool nameTaken, Clock clock, NameRules rules = NameRules::posix());

    std::string next();

private:
    std::string name_;
    bool nameTaken_;
    Clock clock_;
    NameRules rules_;
    std::int64_t stamp_ = 0;
    int tried_ = 0;
};

// Whole milliseconds since the Unix epoch, from the system's wall clock.
std::int64_t wallClockMilliseconds();

}  // namespace veltrin::app::internal
