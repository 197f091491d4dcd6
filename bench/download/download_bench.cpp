// A blob download in the real Linux edition (the end-to-end build against its own loopback
// site): from the click to the file in place, the memory the whole application (its process and
// every process it started: the web and network processes) takes on for it, and how long its
// main thread goes unanswered meanwhile. Not a test: it reports, it does not judge.
//
//   download_bench [50|500|control] [runs]
//
// "control" clicks a button of the same page that does nothing instead of the link and reports
// the frames of the 1.5 s after it: the web view redraws for the button's press as it does for
// the link's, so this is what a click costs without any download. After each run of a download,
// Chromium (/usr/bin/chromium, where installed) downloads the same link on a session of its own
// for comparison.
//
// Memory: the sum of the resident sets of the process tree, sampled every few milliseconds
// from /proc (its peak less its value just before the click), and each process's own kernel
// peak (VmHWM, reset just before the click). Main thread: the window is sent the window
// manager's ping (_NET_WM_PING) every few milliseconds; the toolkit answers it from the main
// loop, so the longest wait for an answer bounds the longest time that loop could not draw; the
// kernel's scheduler statistics tell how much of the main thread's time went waiting for a
// processor rather than running. Frames: the application logs each of its window's frames (a test
// build's VELTRIN_TEST_FRAME_LOG); those from the click until half a second after the notice are
// reported, the longest with its parts: the main thread's processor time in it, how long the
// main thread was ready to run but waited for a processor, and the rest, which it spent
// blocked (mostly on the display server's answer).
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "session.h"

using namespace e2e;
using Clock = std::chrono::steady_clock;

namespace {

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// The application and everything it started, however deep (the web process may sit below a
// sandbox launcher).
std::vector<pid_t> processTree(pid_t root) {
    std::map<pid_t, pid_t> parentOf;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream in(entry.path() / "stat");
        std::string stat;
        if (!std::getline(in, stat)) continue;
        const auto close = stat.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream rest(stat.substr(close + 2));
        char state;
        pid_t parent;
        if (rest >> state >> parent) parentOf[std::stoi(name)] = parent;
    }
    std::vector<pid_t> tree{root};
    for (std::size_t i = 0; i < tree.size(); ++i)
        for (const auto& [pid, parent] : parentOf)
            if (parent == tree[i]) tree.push_back(pid);
    return tree;
}

long residentKiB(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/statm");
    long size = 0, resident = 0;
    if (!(in >> size >> resident)) return 0;
    return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

long statusKiB(pid_t pid, const char* key) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0) return std::stol(line.substr(std::strlen(key)));
    return 0;
}

// User and system CPU time (s) of a process, or of one of its threads.
double cpuSeconds(const std::string& statPath) {
    std::ifstream in(statPath);
    std::string stat;
    if (!std::getline(in, stat)) return 0;
    const auto close = stat.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream rest(stat.substr(close + 2));
    std::string field;
    double user = 0, system = 0;
    for (int i = 3; rest >> field; ++i) {
        if (i == 14) user = std::stod(field);
        if (i == 15) {
            system = std::stod(field);
            break;
        }
    }
    return (user + system) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

double processCpu(pid_t pid) { return cpuSeconds("/proc/" + std::to_string(pid) + "/stat"); }
double mainThreadCpu(pid_t pid) {
    return cpuSeconds("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/stat");
}
// How long the main thread was ready to run but waited for a processor (s): the part of its
// main loop's waits that the machine's load, not the thread's own work, accounts for.
double mainThreadQueued(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/schedstat");
    unsigned long long running = 0, waiting = 0;
    if (!(in >> running >> waiting)) return 0;
    return static_cast<double>(waiting) / 1e9;
}

std::string processName(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(in, name);
    return name;
}

// Samples the tree's resident memory until stopped; keeps the peak of the sum.
class MemorySampler {
public:
    explicit MemorySampler(std::vector<pid_t> tree) : tree_(std::move(tree)) {
        for (pid_t pid : tree_) {
            // Writing 5 resets the kernel's peak (VmHWM) to the present resident set.
            std::ofstream("/proc/" + std::to_string(pid) + "/clear_refs") << "5";
            before_[pid] = residentKiB(pid);
            baseline_ += before_[pid];
        }
        peak_ = baseline_;
        thread_ = std::thread([this] {
            while (!stop_) {
                long sum = 0;
                for (pid_t pid : tree_) sum += residentKiB(pid);
                peak_ = std::max(peak_.load(), sum);
                std::this_thread::sleep_for(3ms);
            }
        });
    }
    ~MemorySampler() { stop(); }
    void stop() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
    }
    long baseline() const { return baseline_; }
    long peak() const { return peak_; }
    // Each process's kernel peak since the reset, less its resident set then.
    std::map<pid_t, long> peakGrowth() const {
        std::map<pid_t, long> growth;
        for (pid_t pid : tree_) growth[pid] = statusKiB(pid, "VmHWM:") - before_.at(pid);
        return growth;
    }

private:
    std::vector<pid_t> tree_;
    std::map<pid_t, long> before_;
    long baseline_ = 0;
    std::atomic<long> peak_{0};
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// Pings the window's main loop over X until stopped and keeps every round trip.
class MainLoopProbe {
public:
    explicit MainLoopProbe(unsigned long window) : window_(window) {
        thread_ = std::thread([this] { run(); });
    }
    ~MainLoopProbe() { stop(); }
    void stop() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
    }
    // Round trips (ms) of pings sent after `from`; an unanswered one counts up to now.
    std::vector<double> roundTrips(Clock::time_point from) const {
        std::lock_guard lock(mutex_);
        std::vector<double> out;
        for (const auto& [sent, ms] : trips_)
            if (sent >= from) out.push_back(ms);
        return out;
    }
    bool ok() const { return ok_; }
    // The pings sent after `from` that waited longer than `ms`: (when sent, s after from; ms).
    std::vector<std::pair<double, double>> stalls(Clock::time_point from, double ms) const {
        std::lock_guard lock(mutex_);
        std::vector<std::pair<double, double>> out;
        for (const auto& [sent, trip] : trips_)
            if (sent >= from && trip > ms) out.emplace_back(std::chrono::duration<double>(sent - from).count(), trip);
        return out;
    }

private:
    void run() {
        Display* display = XOpenDisplay(nullptr);
        if (!display) return;
        const Window root = DefaultRootWindow(display);
        XSelectInput(display, root, SubstructureNotifyMask);
        const Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
        const Atom ping = XInternAtom(display, "_NET_WM_PING", False);
        ok_ = true;
        for (long serial = 1; !stop_; ++serial) {
            XEvent event{};
            event.xclient.type = ClientMessage;
            event.xclient.window = window_;
            event.xclient.message_type = protocols;
            event.xclient.format = 32;
            event.xclient.data.l[0] = static_cast<long>(ping);
            event.xclient.data.l[1] = serial;
            event.xclient.data.l[2] = static_cast<long>(window_);
            const auto sent = Clock::now();
            XSendEvent(display, window_, False, NoEventMask, &event);
            XFlush(display);
            bool answered = false;
            while (!answered && !stop_) {
                while (!answered && XPending(display)) {
                    XEvent reply;
                    XNextEvent(display, &reply);
                    answered = reply.type == ClientMessage && reply.xclient.message_type == protocols &&
                               static_cast<Atom>(reply.xclient.data.l[0]) == ping && reply.xclient.data.l[1] == serial;
                }
                if (answered) break;
                pollfd fd{ConnectionNumber(display), POLLIN, 0};
                ::poll(&fd, 1, 5);
            }
            const double ms = std::chrono::duration<double, std::milli>(Clock::now() - sent).count();
            {
                std::lock_guard lock(mutex_);
                trips_.emplace_back(sent, ms);
            }
            std::this_thread::sleep_for(2ms);
        }
        XCloseDisplay(display);
    }

    unsigned long window_;
    mutable std::mutex mutex_;
    std::vector<std::pair<Clock::time_point, double>> trips_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> ok_{false};
    std::thread thread_;
};

// One frame of the window as the application logged it (see the engine's frame log).
struct Frame {
    double at = 0;                                                                    // s after the click
    double whole = 0, cpu = 0, queued = 0, engineDraw = 0, basePresent = 0, top = 0;  // ms
};

std::vector<Frame> framesSince(const std::filesystem::path& log, Clock::time_point from) {
    std::ifstream in(log);
    std::vector<Frame> frames;
    const long long fromUs =
        std::chrono::duration_cast<std::chrono::microseconds>(from.time_since_epoch()).count();  // CLOCK_MONOTONIC
    long long startUs = 0;
    Frame f;
    while (in >> startUs >> f.whole >> f.cpu >> f.queued >> f.engineDraw >> f.basePresent >> f.top) {
        if (startUs < fromUs) continue;
        f.at = static_cast<double>(startUs - fromUs) / 1e6;
        frames.push_back(f);
    }
    return frames;
}

struct Run {
    bool saved = false;
    std::string notice;
    double seconds = 0;
    double treeGrowthMiB = 0;
    double hwmGrowthMiB = 0;  // the sum of each process's own peak growth
    std::map<std::string, double> hwmGrowthByProcess;
    std::map<std::string, double> cpuByProcess;  // CPU seconds spent during the download
    double mainThreadCpu = 0;
    double mainThreadQueued = 0;
    double writingFrom = -1;  // when the receiver's temporary file showed (s after the click)
    std::vector<std::pair<double, double>> stalls;
    double longestPingMs = 0, p99PingMs = 0, medianPingMs = 0;
    int pings = 0;
    bool aliveAfter = false;
    double pingAfterMs = 0;
    double noticeAt = -1;  // s after the click
    std::vector<Frame> frames;
};

std::string lastLine(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::string line, last;
    while (std::getline(in, line))
        if (!line.empty()) last = line;
    return last;
}

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<std::size_t>(std::lround(p * static_cast<double>(v.size() - 1))))];
}

// A desktop always has a window manager, and the toolkit's frames depend on it: with none, the
// toolkit asks the display server within each frame whether a window manager supports a hint,
// and each such question waits until the server has drawn everything sent before it. So the
// application runs under one (openbox; VELTRIN_BENCH_WM names another, "none" runs without).
bool startWindowManager(const std::filesystem::path& work, Process& windowManager) {
    const char* chosen = std::getenv("VELTRIN_BENCH_WM");
    const std::string wm = chosen && *chosen ? chosen : "openbox";
    if (wm == "none") return true;
    windowManager = Process({wm}, {}, work / "wm.log");
    // Up once it names its check window on the root window.
    if (waitUntil([] { return std::system("xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'") == 0; },
                  10000ms, 50ms))
        return true;
    std::fprintf(stderr, "the window manager %s did not start (see %s; VELTRIN_BENCH_WM=none runs without one)\n",
                 wm.c_str(), (work / "wm.log").c_str());
    return false;
}

bool oneRun(int mib, Run& result) {
    const auto work = std::filesystem::temp_directory_path() / ("veltrin-download-bench-" + std::to_string(getpid()));
    std::filesystem::remove_all(work);
    std::filesystem::create_directories(work);
    const std::uintmax_t size = static_cast<std::uintmax_t>(mib) * 1024 * 1024;
    {
        VirtualDisplay display(1280, 900);
        Process windowManager;
        if (!startWindowManager(work, windowManager)) return false;
        const int port = freePort();
        Site site(work, port);
        App app(work, "http://127.0.0.1:" + std::to_string(port) + "/",
                {{"VELTRIN_TEST_FRAME_LOG", (work / "frames.log").string()}});
        auto window = app.findWindow(20000ms);
        if (!window) return std::fprintf(stderr, "no window\n"), false;
        Geometry g;
        waitUntil([&] { return (g = app.geometry(*window)).viewable; }, 20000ms);
        if (!site.waitFor("GET /beacon?loaded=big", 1, 60000ms)) return std::fprintf(stderr, "no page\n"), false;
        // The toolbar (54 px) is above the page: the link fills the page's top 200 px.
        if (mib == 500) {
            click(g.x + 640, g.y + 54 + 270);
            if (!site.waitFor("GET /beacon?loaded=500", 1, 120000ms))
                return std::fprintf(stderr, "the page did not make 500 MiB\n"), false;
        } else if (mib != 50 && mib != 0) {
            return std::fprintf(stderr, "sizes: 50 or 500 (MiB), or control\n"), false;
        }
        std::this_thread::sleep_for(2s);  // let the page's collector settle

        MainLoopProbe probe(*window);
        MemorySampler memory(processTree(app.process().pid()));
        const auto notices = work / "notices.log";
        const auto target = work / "home" / "Downloads" / "big.bin";
        std::this_thread::sleep_for(300ms);
        const auto tree = processTree(app.process().pid());
        std::map<pid_t, double> cpuBefore;
        for (pid_t pid : tree) cpuBefore[pid] = processCpu(pid);
        const double mainBefore = mainThreadCpu(app.process().pid());
        const double queuedBefore = mainThreadQueued(app.process().pid());
        // Only a notice after the click counts: making 500 MiB in the page on a loaded machine
        // may have the application ask about a page that does not answer before it.
        const std::string noticeBefore = lastLine(notices);
        auto noticeSince = [&] { return lastLine(notices) != noticeBefore; };
        const auto start = Clock::now();
        const bool control = mib == 0;
        click(g.x + 640, g.y + 54 + (control ? 390 : 100));
        if (control) {
            // No file and no notice will come: the frames of the second after the click.
            std::this_thread::sleep_for(1000ms);
        } else {
            waitUntil(
                [&] {
                    std::error_code ec;
                    if (result.writingFrom < 0)
                        for (const auto& entry : std::filesystem::directory_iterator(target.parent_path(), ec))
                            if (entry.path().filename().string().rfind(".veltrin-download-", 0) == 0)
                                result.writingFrom = secondsSince(start);
                    if (std::filesystem::file_size(target, ec) == size) result.saved = true;
                    return result.saved || noticeSince() || !app.process().running();
                },
                300000ms, 5ms);
            result.seconds = secondsSince(start);
            waitUntil([&] { return noticeSince() || !app.process().running(); }, 60000ms, 2ms);
        }
        result.noticeAt = secondsSince(start);
        std::this_thread::sleep_for(500ms);
        memory.stop();
        for (pid_t pid : tree) result.cpuByProcess[processName(pid)] += processCpu(pid) - cpuBefore[pid];
        result.mainThreadCpu = mainThreadCpu(app.process().pid()) - mainBefore;
        result.mainThreadQueued = mainThreadQueued(app.process().pid()) - queuedBefore;
        const auto trips = probe.roundTrips(start);
        result.stalls = probe.stalls(start, 16);
        probe.stop();

        result.notice = lastLine(notices);
        result.frames = framesSince(work / "frames.log", start);
        result.treeGrowthMiB = (memory.peak() - memory.baseline()) / 1024.0;
        for (const auto& [pid, kib] : memory.peakGrowth()) {
            result.hwmGrowthMiB += kib / 1024.0;
            result.hwmGrowthByProcess[processName(pid)] += kib / 1024.0;
        }
        result.pings = static_cast<int>(trips.size());
        result.longestPingMs = trips.empty() ? 0 : *std::max_element(trips.begin(), trips.end());
        result.p99PingMs = percentile(trips, 0.99);
        result.medianPingMs = percentile(trips, 0.5);

        // Still alive and answering afterwards?
        result.aliveAfter = app.process().running();
        if (result.aliveAfter) {
            MainLoopProbe after(*window);
            std::this_thread::sleep_for(300ms);
            after.stop();
            const auto t = after.roundTrips(Clock::time_point{});
            result.aliveAfter = !t.empty() && app.process().running();
            result.pingAfterMs = percentile(t, 0.5);
        }
        if (!probe.ok()) std::fprintf(stderr, "warning: no X connection for the main-loop probe\n");
    }
    std::filesystem::remove_all(work);
    return true;
}

// What a download run measured, apart from its frames.
void printDownload(int run, int mib, const Run& r) {
    std::printf(
        "run %d: %s in %.2f s; tree resident growth %.0f MiB (%.2fx), sum of per-process peak growth %.0f MiB "
        "(%.2fx) [",
        run, r.saved ? "saved" : "NOT saved", r.seconds, r.treeGrowthMiB, r.treeGrowthMiB / mib, r.hwmGrowthMiB,
        r.hwmGrowthMiB / mib);
    for (const auto& [name, m] : r.hwmGrowthByProcess) std::printf(" %s %.0f", name.c_str(), m);
    std::printf(" ]; CPU s [");
    for (const auto& [name, c] : r.cpuByProcess) std::printf(" %s %.2f", name.c_str(), c);
    std::printf(" ] of which the application's main thread %.2f (and %.2f s ready but waiting for a processor)",
                r.mainThreadCpu, r.mainThreadQueued);
    std::printf("; main loop: %d pings, median %.1f ms, p99 %.1f ms, longest %.1f ms; alive after: %s (%.1f ms)\n",
                r.pings, r.medianPingMs, r.p99PingMs, r.longestPingMs, r.aliveAfter ? "yes" : "NO", r.pingAfterMs);
    std::printf("       the receiver's file from %.2f s; main loop waits over 16 ms (s after the click: ms):",
                r.writingFrom);
    for (const auto& [at, ms] : r.stalls) std::printf(" %.2f: %.0f", at, ms);
    std::printf("\n       notice: %s (%.2f s)\n", r.notice.c_str(), r.noticeAt);
}

// The run's longest frame (an empty one when it logged none).
Frame longestFrame(const Run& r) {
    Frame most;
    for (const auto& f : r.frames)
        if (f.whole > most.whole) most = f;
    return most;
}

// The frames from the click on, the longest with their parts.
void printFrames(const Run& r) {
    std::vector<double> wholes;
    for (const auto& f : r.frames) wholes.push_back(f.whole);
    std::printf("       frames after the click: %zu, p99 %.1f ms; longest:", r.frames.size(), percentile(wholes, 0.99));
    auto byLength = r.frames;
    std::sort(byLength.begin(), byLength.end(), [](const Frame& a, const Frame& b) { return a.whole > b.whole; });
    if (byLength.size() > 3) byLength.resize(3);
    for (const auto& f : byLength)
        std::printf(
            " [%.2f s: %.1f ms, running %.1f, waiting for a processor %.1f; engine draw %.1f, base present "
            "%.1f, top %.1f]",
            f.at, f.whole, f.cpu, f.queued, f.engineDraw, f.basePresent, f.top);
    std::printf("\n       every frame (s after the click: ms, running ms, waiting for a processor ms):");
    for (const auto& f : r.frames) std::printf(" %.2f: %.1f, %.1f, %.1f;", f.at, f.whole, f.cpu, f.queued);
    std::printf("\n");
}

// Chromium's own download of the same link on the same kind of session (its own display, the
// same window manager, the same site), for comparison: from the click to the file whole under
// its name in the download folder, and the growth of its process tree's sampled resident sum.
// Kiosk mode puts the page at the screen's top left, with no toolbar above it. False when
// /usr/bin/chromium is missing or the run failed.
struct ChromiumRun {
    double seconds = 0;
    double treeGrowthMiB = 0;
};

bool chromiumRun(int mib, ChromiumRun& result) {
    const char* program = "/usr/bin/chromium";
    if (access(program, X_OK) != 0) return false;
    const auto work =
        std::filesystem::temp_directory_path() / ("veltrin-download-bench-chromium-" + std::to_string(getpid()));
    std::filesystem::remove_all(work);
    const auto profile = work / "profile";
    const auto downloads = work / "downloads";
    std::filesystem::create_directories(profile / "Default");
    std::filesystem::create_directories(downloads);
    // Saved straight to the folder, without a question, and not sent to a reputation service.
    std::ofstream(profile / "Default" / "Preferences")
        << R"({"download":{"default_directory":")" << downloads.string()
        << R"(","prompt_for_download":false,"directory_upgrade":true},"safebrowsing":{"enabled":false}})";
    const std::uintmax_t size = static_cast<std::uintmax_t>(mib) * 1024 * 1024;
    bool saved = false;
    {
        VirtualDisplay display(1280, 900);
        Process windowManager;
        if (!startWindowManager(work, windowManager)) return false;
        const int port = freePort();
        Site site(work, port);
        std::vector<std::string> argv = {program,
                                         "--user-data-dir=" + profile.string(),
                                         "--no-first-run",
                                         "--no-default-browser-check",
                                         "--disable-background-networking",
                                         "--password-store=basic",
                                         "--kiosk",
                                         "http://127.0.0.1:" + std::to_string(port) + "/"};
        if (geteuid() == 0) argv.insert(argv.begin() + 1, "--no-sandbox");
        Process chromium(argv, {{"HOME", work.string()}}, work / "chromium.out");
        if (!site.waitFor("GET /beacon?loaded=big", 1, 60000ms))
            return std::fprintf(stderr, "chromium: no page\n"), false;
        std::this_thread::sleep_for(1000ms);  // the kiosk window takes the whole screen
        if (mib == 500) {
            click(640, 270);
            if (!site.waitFor("GET /beacon?loaded=500", 1, 120000ms))
                return std::fprintf(stderr, "chromium: the page did not make 500 MiB\n"), false;
        }
        std::this_thread::sleep_for(2s);
        MemorySampler memory(processTree(chromium.pid()));
        std::this_thread::sleep_for(300ms);
        const auto target = downloads / "big.bin";
        const auto start = Clock::now();
        click(640, 100);
        waitUntil(
            [&] {
                std::error_code ec;
                saved = std::filesystem::file_size(target, ec) == size;
                return saved || !chromium.running();
            },
            300000ms, 5ms);
        result.seconds = secondsSince(start);
        std::this_thread::sleep_for(300ms);
        memory.stop();
        result.treeGrowthMiB = (memory.peak() - memory.baseline()) / 1024.0;
        chromium.stop();
    }
    if (!saved) {
        std::fprintf(stderr, "chromium: the file was not saved (see its output under %s)\n", work.c_str());
        return false;
    }
    std::filesystem::remove_all(work);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const bool control = argc > 1 && std::string(argv[1]) == "control";
    const int mib = control ? 0 : argc > 1 ? std::atoi(argv[1]) : 50;
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    std::vector<Run> results;
    std::vector<ChromiumRun> chromiumResults;
    for (int i = 0; i < runs; ++i) {
        Run r;
        if (!oneRun(mib, r)) return 1;
        if (control)
            std::printf("run %d: a click on a button that does nothing, no download\n", i + 1);
        else
            printDownload(i + 1, mib, r);
        printFrames(r);
        std::fflush(stdout);
        results.push_back(r);
        // Chromium takes its turn after each run of ours, so both see the machine's load alike.
        ChromiumRun c;
        if (!control && chromiumRun(mib, c)) {
            std::printf("run %d, Chromium's own download: saved in %.2f s; tree resident growth %.0f MiB (%.2fx)\n",
                        i + 1, c.seconds, c.treeGrowthMiB, c.treeGrowthMiB / mib);
            std::fflush(stdout);
            chromiumResults.push_back(c);
        }
    }
    auto summary = [&](const char* what, auto field, const char* unit) {
        std::vector<double> v;
        v.reserve(results.size());
        for (const auto& r : results) v.push_back(field(r));
        std::sort(v.begin(), v.end());
        std::printf("%-44s median %8.2f %s   (min %.2f, max %.2f, %zu runs)\n", what, v[v.size() / 2], unit, v.front(),
                    v.back(), v.size());
    };
    if (control) {
        std::printf("\nA click on a button that does nothing, no download:\n");
    } else {
        std::printf("\n%d MiB blob, Linux edition, click to file in place:\n", mib);
        summary(
            "click to file in place", [](const Run& r) { return r.seconds; }, "s");
        if (!chromiumResults.empty()) {
            auto middle = [](std::vector<double> v) {
                std::sort(v.begin(), v.end());
                return v;
            };
            std::vector<double> ours, theirs, ratios;
            for (const auto& r : results) ours.push_back(r.seconds);
            for (const auto& c : chromiumResults) theirs.push_back(c.seconds);
            for (std::size_t i = 0; i < std::min(results.size(), chromiumResults.size()); ++i)
                ratios.push_back(results[i].seconds / chromiumResults[i].seconds);
            theirs = middle(theirs);
            ratios = middle(ratios);
            std::printf("%-44s median %8.2f s   (min %.2f, max %.2f, %zu runs)\n", "Chromium's own, click to file",
                        theirs[theirs.size() / 2], theirs.front(), theirs.back(), theirs.size());
            std::printf("%-44s median %8.2f x   (min %.2f, max %.2f); of the medians %.2f x\n",
                        "ours / Chromium's, run by run", ratios[ratios.size() / 2], ratios.front(), ratios.back(),
                        middle(ours)[ours.size() / 2] / theirs[theirs.size() / 2]);
        }
        summary(
            "tree resident growth / file", [&](const Run& r) { return r.treeGrowthMiB / mib; }, "x");
        summary(
            "sum of per-process peak growth / file", [&](const Run& r) { return r.hwmGrowthMiB / mib; }, "x");
        summary(
            "CPU time of the whole tree",
            [](const Run& r) {
                double sum = 0;
                for (const auto& [name, c] : r.cpuByProcess) sum += c;
                return sum;
            },
            "s");
        summary(
            "CPU time of the application's main thread", [](const Run& r) { return r.mainThreadCpu; }, "s");
        summary(
            "main thread ready, waiting for a processor", [](const Run& r) { return r.mainThreadQueued; }, "s");
        summary(
            "longest main-loop round trip", [](const Run& r) { return r.longestPingMs; }, "ms");
        summary(
            "p99 main-loop round trip", [](const Run& r) { return r.p99PingMs; }, "ms");
    }
    auto frameMs = [](const Run& r, double p) {
        std::vector<double> v;
        for (const auto& f : r.frames) v.push_back(f.whole);
        return percentile(v, p);
    };
    summary(
        control ? "longest frame (click + 1.5 s)" : "longest frame (click to notice + 0.5 s)",
        [](const Run& r) { return longestFrame(r).whole; }, "ms");
    summary(
        "p99 frame", [&](const Run& r) { return frameMs(r, 0.99); }, "ms");
    summary(
        "most running time of any frame",
        [](const Run& r) {
            double most = 0;
            for (const auto& f : r.frames) most = std::max(most, f.cpu);
            return most;
        },
        "ms");
    // The longest frame's wall time split: running, ready but without a processor, blocked.
    summary(
        "longest frame: running", [](const Run& r) { return longestFrame(r).cpu; }, "ms");
    summary(
        "longest frame: waiting for a processor", [](const Run& r) { return longestFrame(r).queued; }, "ms");
    summary(
        "longest frame: blocked (display server...)",
        [](const Run& r) {
            const Frame f = longestFrame(r);
            return std::max(0.0, f.whole - f.cpu - f.queued);
        },
        "ms");
    return 0;
}
