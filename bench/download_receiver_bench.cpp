// The receiver alone: a 50 MB download message in, the file flushed to disk, against copying
// the same bytes with cp (and syncing them) as the floor. Reports times and peak memory. Not a
// test: it reports, it does not judge.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "download_receiver.h"
#include "engine/channels.h"
#include "engine/headless_loop.h"

using namespace veltrin;
using Clock = std::chrono::steady_clock;

namespace {

// Turns each three bytes into four characters by packing them into 24 bits and reading these six
// at a time from the top. The default 52428800 bytes leave two over after the last full group, so
// the text ends in one '='.
std::string base64(const std::vector<unsigned char>& bytes) {
    static const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // Rounds up to whole groups before multiplying: 4 bytes need (4 + 2) / 3 * 4 = 8 characters.
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    // Adding to i rather than subtracting from size() matters: the size is unsigned and would wrap
    // for fewer than two bytes.
    for (; i + 2 < bytes.size(); i += 3) {
        unsigned v = bytes[i] << 16 | bytes[i + 1] << 8 | bytes[i + 2];
        for (int s = 18; s >= 0; s -= 6) out += alphabet[(v >> s) & 63];
    }
    if (i < bytes.size()) {
        // One or two bytes remain, with zero bits standing in for the missing ones. A lone 77
        // gives the indexes 19 and 16, so "TQ==".
        unsigned v = bytes[i] << 16 | (i + 1 < bytes.size() ? bytes[i + 1] << 8 : 0);
        out += alphabet[(v >> 18) & 63];
        out += alphabet[(v >> 12) & 63];
        out += i + 1 < bytes.size() ? alphabet[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

// The key includes its colon, as in "VmRSS:"; stol then skips the blanks and stops before the
// unit. A key that isn't found gives 0.
long statusKiB(const char* key) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0) return std::stol(line.substr(std::strlen(key)));
    return 0;
}

// Writing 5 to clear_refs resets the kernel's peak (VmHWM) to the present resident set.
void resetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

struct Spread {
    double median, min, max;
};

// Takes a copy, so sorting leaves the caller's run order alone. The vector must not be empty; with
// an even count the median is the upper of the middle two.
Spread spread(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return {v[v.size() / 2], v.front(), v.back()};
}

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

}  // namespace

int main(int argc, char** argv) {
    // The size argument is in bytes, unlike the MiB in the report.
    const std::size_t size = argc > 1 ? std::stoul(argv[1]) : std::size_t{50} * 1024 * 1024;
    const auto home = std::filesystem::temp_directory_path() / ("veltrin-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(home / "Downloads");
    ::setenv("HOME", home.c_str(), 1);
    ::unsetenv("XDG_CONFIG_HOME");

    std::vector<unsigned char> bytes(size);
    // The fixed seed gives every invocation the same bytes for a given size.
    std::mt19937_64 random(42);
    for (auto& b : bytes) b = static_cast<unsigned char>(random());
    const auto source = home / "source.bin";
    // The temporary stream closes at the end of this statement, so the file is complete before cp
    // reads it.
    std::ofstream(source, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));

    // At least one run, even for an argument that is no number, because spread() needs a value.
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    std::vector<double> floor, receiver, ratio, growth;
    for (int run = 0; run < runs; ++run) {
        // The floor and the receiver take turns, so both meet the same load on a shared machine.
        const auto copy = home / ("copy-" + std::to_string(run) + ".bin");
        auto start = Clock::now();
        // Without the sync the floor could leave out the time to reach the disk, as cp may return
        // with the data still in the page cache.
        std::string command = "cp '" + source.string() + "' '" + copy.string() + "' && sync '" + copy.string() + "'";
        if (std::system(command.c_str()) != 0) return 1;
        floor.push_back(seconds(Clock::now() - start));

        // Built before the peak is reset and the clock restarted, so that encoding counts towards
        // neither figure.
        veltrin::Json message{
            {"type", "download"}, {"fileName", "big.bin"}, {"encoding", "base64"}, {"content", base64(bytes)}};
        HeadlessLoop loop;
        const CurrentLoop current(loop);
        resetPeak();
        const long before = statusKiB("VmRSS:");
        start = Clock::now();
        auto saving = app::internal::_saveWindowsDownload(std::move(message));
        loop.runUntil([&] { return saving.done(); }, Milliseconds(120000));
        receiver.push_back(seconds(Clock::now() - start));
        // Divides by the floor of the same run, so the median ratio need not equal the ratio of
        // the two medians.
        ratio.push_back(receiver.back() / floor.back());
        // The message is already resident in the value subtracted here, so only what saving adds
        // on top shows.
        growth.push_back((statusKiB("VmHWM:") - before) / 1024.0);
        const std::string path = saving.result();
        std::printf("run %d: cp + sync %.3f s, receiver %.3f s (%.2fx), peak growth %.1f MiB; wrote %s\n", run + 1,
                    floor.back(), receiver.back(), ratio.back(), growth.back(), path.c_str());
        // Both files go before the next run, so copies don't pile up on the disk and the
        // download's name is free again.
        std::filesystem::remove(copy);
        std::filesystem::remove(path);
    }
    const double mib = static_cast<double>(size) / (1024 * 1024);
    const Spread f = spread(floor), r = spread(receiver), q = spread(ratio), m = spread(growth);
    std::printf("file size                        %.1f MiB, %d runs\n", mib, runs);
    std::printf("cp + sync (floor)                median %.3f s (min %.3f, max %.3f)\n", f.median, f.min, f.max);
    std::printf("receiver                         median %.3f s (min %.3f, max %.3f)\n", r.median, r.min, r.max);
    std::printf("receiver / floor, run by run     median %.2fx (min %.2f, max %.2f)\n", q.median, q.min, q.max);
    std::printf(
        "peak memory growth while saving  median %.1f MiB = %.2fx the file (max %.1f; the message itself, %.1f MiB "
        "of Base64, not counted)\n",
        m.median, m.median / mib, m.max, mib * 4 / 3);
    std::filesystem::remove_all(home);
    return 0;
}
