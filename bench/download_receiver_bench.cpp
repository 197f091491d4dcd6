// The receiver alone: a 50 MB download message in, the file flushed to disk, against copying
// the same bytes with cp (and syncing them) as the floor. Reports times and peak memory. Not a
// test: it reports, it does not judge.
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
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

std::string base64(const std::vector<unsigned char>& bytes) {
    static const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        unsigned v = bytes[i] << 16 | bytes[i + 1] << 8 | bytes[i + 2];
        for (int s = 18; s >= 0; s -= 6) out += alphabet[(v >> s) & 63];
    }
    if (i < bytes.size()) {
        unsigned v = bytes[i] << 16 | (i + 1 < bytes.size() ? bytes[i + 1] << 8 : 0);
        out += alphabet[(v >> 18) & 63];
        out += alphabet[(v >> 12) & 63];
        out += i + 1 < bytes.size() ? alphabet[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

long peakKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

}  // namespace

int main(int argc, char** argv) {
    const std::size_t size = argc > 1 ? std::stoul(argv[1]) : std::size_t{50} * 1024 * 1024;
    const auto home = std::filesystem::temp_directory_path() / ("veltrin-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(home / "Downloads");
    ::setenv("HOME", home.c_str(), 1);
    ::unsetenv("XDG_CONFIG_HOME");

    std::vector<unsigned char> bytes(size);
    std::mt19937_64 random(42);
    for (auto& b : bytes) b = static_cast<unsigned char>(random());
    const auto source = home / "source.bin";
    std::ofstream(source, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));

    std::vector<double> floor, receiver;
    long peakGrowth = 0;
    for (int run = 0; run < 3; ++run) {
        const auto copy = home / ("copy-" + std::to_string(run) + ".bin");
        auto start = Clock::now();
        std::string command = "cp '" + source.string() + "' '" + copy.string() + "' && sync '" + copy.string() + "'";
        if (std::system(command.c_str()) != 0) return 1;
        floor.push_back(seconds(Clock::now() - start));

        veltrin::Json message{
            {"type", "download"}, {"fileName", "big.bin"}, {"encoding", "base64"}, {"content", base64(bytes)}};
        HeadlessLoop loop;
        CurrentLoop current(loop);
        const long before = peakKiB();
        start = Clock::now();
        auto saving = app::internal::_saveWindowsDownload(std::move(message));
        loop.runUntil([&] { return saving.done(); }, Milliseconds(120000));
        receiver.push_back(seconds(Clock::now() - start));
        peakGrowth = std::max(peakGrowth, peakKiB() - before);
        std::printf("run %d: wrote %s\n", run + 1, saving.result().c_str());
    }
    std::sort(floor.begin(), floor.end());
    std::sort(receiver.begin(), receiver.end());
    const double mib = static_cast<double>(size) / (1024 * 1024);
    std::printf("file size                  %.1f MiB\n", mib);
    std::printf("cp + sync (floor), median  %.3f s\n", floor[1]);
    std::printf("receiver, median           %.3f s  (%.2fx the floor)\n", receiver[1], receiver[1] / floor[1]);
    std::printf(
        "peak memory growth saving  %.1f MiB  (%.2fx the file; the message itself, %.1f MiB of Base64, not counted)\n",
        peakGrowth / 1024.0, peakGrowth / 1024.0 / mib, mib * 4 / 3);
    std::printf("process peak               %.1f MiB\n", peakKiB() / 1024.0);
    std::filesystem::remove_all(home);
    return 0;
}
