#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace veltrin::app::internal {

// Makes a name a page suggested usable as a file name: the characters that file systems
// refuse or read as path syntax (< > : " / \ | ? * and U+0000 to U+001F) become "_", and
// Unicode white space is trimmed from both ends. Never empty: "download.bin" stands in.
std::string _safeFileName(const std::string& utf8Name);

// Windows opens a device instead of a file for CON, PRN, AUX, NUL, CONIN$, CONOUT$,
// COM1-COM9 and LPT1-LPT9 (also with superscript digits), in any case and whatever extension
// follows. With deviceNamesReserved such a name gets a leading "_"; other names are returned
// as they are.
std::string avoidDeviceName(const std::string& name, bool deviceNamesReserved);

// The name used when `name` is taken: "_" and the time stamp go between base and extension
// (archive.tar.gz -> archive.tar_T.gz, .env -> .env_T, a. -> a_T.). A counter of 2 or more
// is added after the time stamp for saves that clash within the same millisecond.
std::string timestampedFileName(const std::string& name, std::int64_t millisecondsSinceEpoch, int counter = 1);

// The file names one save tries, in order: the name itself unless it was found taken, then
// its time-stamped form, then that form with a counter. The time stamp is read from the clock
// once, when it is first needed.
class DownloadNameSequence {
public:
    using Clock = std::function<std::int64_t()>;
    DownloadNameSequence(std::string name, bool nameTaken, Clock clock);

    std::string next();

private:
    std::string name_;
    bool nameTaken_;
    Clock clock_;
    std::int64_t stamp_ = 0;
    int tried_ = 0;
};

// Whole milliseconds since the Unix epoch, from the system's wall clock.
std::int64_t wallClockMilliseconds();

}  // namespace veltrin::app::internal
