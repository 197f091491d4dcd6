#include "download_file_store.h"

#include <cstdio>
#include <fstream>
#include <random>
#include <system_error>

#include "downloads_folder.h"
#include "file_system_error.h"

namespace veltrin::app::internal {

namespace {

// A save in progress has a hidden name of our own, so it never looks like a finished download,
// and a start-up finds what a crash left.
constexpr std::string_view kTemporaryPrefix = ".veltrin-download-", kTemporarySuffix = ".part";
constexpr std::size_t kSuffixDigits = 16;

std::string randomSuffix() {
    thread_local std::mt19937_64 generator{std::random_device{}()};
    char text[kSuffixDigits + 1];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(generator()));
    return text;
}

}  // namespace

std::string newTemporaryPath(const std::string& folder) {
    std::string name(kTemporaryPrefix);
    name += randomSuffix();
    name += kTemporarySuffix;
    return joinPath(folder, name, pathSeparator());
}

std::filesystem::path pathFromUtf8(const std::string& utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

void createFolderWithParents(const std::string& folder) {
    std::error_code error;
    std::filesystem::create_directories(pathFromUtf8(folder), error);
    if (error) throw FileSystemError("Cannot create the Downloads folder", folder, error);
}

bool pathIsTaken(const std::string& path) {
    std::error_code error;
    const auto status = std::filesystem::symlink_status(pathFromUtf8(path), error);
    // A missing entry comes back as not_found, with the system's "no such file" in error too.
    if (status.type() == std::filesystem::file_type::not_found) return false;
    if (error) throw FileSystemError("Cannot check whether the file exists", path, error);
    return std::filesystem::exists(status);
}

std::string writeNewFile(const std::string& folder, const std::vector<std::uint8_t>& bytes, DownloadNameSequence& names,
                         const FileOrigin& origin) {
    const ByteSource source = [&bytes](const ByteSink& sink) {
        if (!bytes.empty()) sink(bytes.data(), bytes.size());
    };
    return writeNewFile(folder, source, names, origin);
}

void appendToFile(const std::string& path, const ByteSource& source, bool create) {
    const auto mode = std::ios::binary | (create ? std::ios::trunc : std::ios::app);
    std::ofstream file(pathFromUtf8(path), std::ios::out | mode);
    if (!file) throw FileSystemError("Cannot create the downloaded file", path, lastSystemError());
    source([&](const std::uint8_t* bytes, std::size_t size) {
        if (!file.write(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(size))) {
            throw FileSystemError("Cannot write the downloaded file", path, lastSystemError());
        }
    });
    file.close();
    if (!file) throw FileSystemError("Cannot write the downloaded file", path, lastSystemError());
}

std::string zoneIdentifierText(const FileOrigin& origin) {
    // Zone 3 is the Internet zone: the system then treats the file as downloaded (the
    // attachment manager's checks, SmartScreen, Office's protected view). A line break inside a
    // value would start a key of its own, so none gets through.
    auto oneLine = [](std::string value) {
        for (char& c : value)
            if (c == '\r' || c == '\n') c = ' ';
        return value;
    };
    std::string text = "[ZoneTransfer]\r\nZoneId=3\r\n";
    if (!origin.referrer.empty()) text += "ReferrerUrl=" + oneLine(origin.referrer) + "\r\n";
    if (!origin.url.empty()) text += "HostUrl=" + oneLine(origin.url) + "\r\n";
    return text;
}

bool isOwnTemporaryName(std::string_view name) {
    if (!name.starts_with(kTemporaryPrefix) || !name.ends_with(kTemporarySuffix)) return false;
    const std::string_view middle =
        name.substr(kTemporaryPrefix.size(), name.size() - kTemporaryPrefix.size() - kTemporarySuffix.size());
    return middle.size() == kSuffixDigits && middle.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

int removeStaleTemporaryFiles(const std::string& folder, std::chrono::seconds maxAge) {
    namespace fs = std::filesystem;
    std::error_code error;
    fs::directory_iterator entries(pathFromUtf8(folder), error);
    if (error) return 0;  // no folder yet: nothing was left
    const auto now = fs::file_time_type::clock::now();
    int removed = 0;
    for (; !error && entries != fs::directory_iterator(); entries.increment(error)) {
        const fs::directory_entry& entry = *entries;
        const std::u8string name = entry.path().filename().u8string();
        if (!isOwnTemporaryName(std::string_view(reinterpret_cast<const char*>(name.data()), name.size()))) continue;
        std::error_code fileError;
        if (!entry.is_regular_file(fileError) || fileError) continue;
        const auto changed = entry.last_write_time(fileError);
        if (fileError || now - changed < maxAge) continue;
        if (fs::remove(entry.path(), fileError)) ++removed;
    }
    return removed;
}

}  // namespace veltrin::app::internal
