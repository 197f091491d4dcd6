#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace e2e {

using namespace std::chrono_literals;
using Millis = std::chrono::milliseconds;

// A child process in a process group of its own, so that it and everything it started (the
// web processes) go together, also when a test fails half-way.
class Process {
public:
    Process() = default;
    Process(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
            const std::filesystem::path& output);
    ~Process();
    Process(Process&& other) noexcept;
    Process& operator=(Process&& other) noexcept;

    pid_t pid() const { return pid_; }
    bool running();
    // The exit code (128 + signal when killed), once the process has ended within the time.
    std::optional<int> waitFor(Millis limit);
    void signal(int number);
    // SIGTERM to the group, then SIGKILL after a grace period.
    void stop();

private:
    pid_t pid_ = -1;
    std::optional<int> status_;
};

// Runs a shell command and returns what it printed.
std::string run(const std::string& command);
bool waitUntil(const std::function<bool()>& condition, Millis limit, Millis step = 50ms);

// An Xvfb of its own on a display number it picks; DISPLAY points at it while it lives.
class VirtualDisplay {
public:
    VirtualDisplay(int width, int height);
    ~VirtualDisplay();
    const std::string& name() const { return name_; }

private:
    Process xvfb_;
    std::string name_;
};

// A loopback port nothing listens on now, picked by the system, so runs on one machine do not
// wait for each other's site.
int freePort();

// The loopback test site (demo/serve.py on the given port) and its request log.
class Site {
public:
    Site(const std::filesystem::path& workDirectory, int port, std::vector<std::string> delays = {});
    // Request lines (method, target, protocol) seen so far.
    std::vector<std::string> requests() const;
    int count(const std::string& requestStart) const;
    bool waitFor(const std::string& requestStart, int atLeast, Millis limit) const;

private:
    std::filesystem::path log_;
    Process server_;
};

struct Geometry {
    int x = 0, y = 0, width = 0, height = 0;
    bool viewable = false;
};

// The application's executable from the end-to-end build, with a home directory of its own and
// the given home address.
class App {
public:
    App(const std::filesystem::path& workDirectory, const std::string& homeUrl,
        const std::map<std::string, std::string>& extraEnv = {});
    Process& process() { return process_; }
    // The top-level window titled "Veltrin Delivery", once it exists (shown or not).
    std::optional<unsigned long> findWindow(Millis limit);
    Geometry geometry(unsigned long window) const;
    std::string property(unsigned long window, const std::string& name) const;
    // Process ids of the application's children (the web processes).
    std::vector<pid_t> children() const;
    // What a failed start leaves to look at: whether the process runs and where its threads
    // wait, the end of its output, and the windows on the display. Printed by findWindow when
    // no window appears.
    std::string diagnosis();

private:
    std::filesystem::path output_;
    Process process_;
};

// A real pointer click at a position of the screen.
void click(int x, int y);
// Moves the real pointer there (once the server has moved it).
void movePointer(int x, int y);
// Asks the window to close as a window manager's close button does.
void closeWindow(unsigned long window);
bool processExists(pid_t pid);

}  // namespace e2e
