#include "session.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace e2e {

Process::Process(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
                 const std::filesystem::path& output) {
    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        setpgid(0, 0);
        for (auto& [k, v] : env) setenv(k.c_str(), v.c_str(), 1);
        int fd = open(output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (fd >= 0) {
            dup2(fd, 1);
            dup2(fd, 2);
            close(fd);
        }
        std::vector<char*> args;
        args.reserve(argv.size() + 1);
        for (auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    setpgid(pid_, pid_);
}

Process::~Process() { stop(); }

Process::Process(Process&& other) noexcept : pid_(other.pid_), status_(other.status_) { other.pid_ = -1; }

Process& Process::operator=(Process&& other) noexcept {
    if (this != &other) {
        stop();
        pid_ = other.pid_;
        status_ = other.status_;
        other.pid_ = -1;
    }
    return *this;
}

bool Process::running() {
    if (pid_ <= 0 || status_) return false;
    return !waitFor(0ms);
}

std::optional<int> Process::waitFor(Millis limit) {
    if (pid_ <= 0) return status_;
    if (status_) return status_;
    auto deadline = std::chrono::steady_clock::now() + limit;
    do {
        int status = 0;
        pid_t r = waitpid(pid_, &status, WNOHANG);
        if (r == pid_) {
            status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            return status_;
        }
        if (r < 0) return status_;
        std::this_thread::sleep_for(20ms);
    } while (std::chrono::steady_clock::now() < deadline);
    return std::nullopt;
}

void Process::signal(int number) {
    if (pid_ > 0 && !status_) kill(pid_, number);
}

void Process::stop() {
    if (pid_ <= 0) return;
    // The whole group: what the process started goes too, even after it has ended itself.
    kill(-pid_, SIGTERM);
    if (!waitFor(3000ms)) {
        kill(-pid_, SIGKILL);
        waitFor(3000ms);
    }
    // What the group's other members still hold (a web process finishing its exit) ends with
    // them; whatever outlives that is killed.
    waitUntil([&] { return kill(-pid_, 0) != 0; }, 1000ms, 10ms);
    kill(-pid_, SIGKILL);
    pid_ = -1;
}

std::string run(const std::string& command) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return out;
    char buffer[4096];
    std::size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    pclose(pipe);
    return out;
}

bool waitUntil(const std::function<bool()>& condition, Millis limit, Millis step) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (true) {
        if (condition()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(step);
    }
}

VirtualDisplay::VirtualDisplay(int width, int height) {
    auto dir = std::filesystem::temp_directory_path() / ("veltrin-e2e-x-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    auto numberFile = dir / "display";
    // Xvfb writes the display number it chose to the file behind descriptor 3. Without -noreset
    // the server resets itself whenever its last client disconnects, and a client that connects
    // during that reset is dropped: the application, started right after a probe such as
    // xwininfo had left, then ended at once with "cannot open the display" although the display
    // answered before and after.
    std::string command = "exec Xvfb -displayfd 3 -screen 0 " + std::to_string(width) + "x" + std::to_string(height) +
                          "x24 -nolisten tcp -noreset 3>" + numberFile.string();
    xvfb_ = Process({"sh", "-c", command}, {}, dir / "xvfb.log");
    std::string number;
    waitUntil(
        [&] {
            std::ifstream in(numberFile);
            std::getline(in, number);
            return !number.empty();
        },
        10000ms);
    if (number.empty()) throw std::runtime_error("Xvfb did not start");
    name_ = ":" + number;
    setenv("DISPLAY", name_.c_str(), 1);
    // Nothing starts before a client has got through.
    if (!waitUntil([] { return std::system("xwininfo -root >/dev/null 2>&1") == 0; }, 20000ms, 50ms))
        throw std::runtime_error("Xvfb on " + name_ + " does not answer");
}

VirtualDisplay::~VirtualDisplay() { unsetenv("DISPLAY"); }

int freePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) throw std::runtime_error("no socket for a free port");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    const bool found = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                       ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0;
    ::close(fd);
    if (!found) throw std::runtime_error("no free loopback port");
    return ntohs(address.sin_port);
}

Site::Site(const std::filesystem::path& workDirectory, int port, std::vector<std::string> delays)
    : log_(workDirectory / "requests.log") {
    std::vector<std::string> argv{"python3", VELTRIN_E2E_SERVER,   "--port", std::to_string(port),
                                  "--root",  VELTRIN_E2E_SITE_DIR, "--log",  log_.string()};
    for (auto& d : delays) {
        argv.emplace_back("--delay");
        argv.push_back(d);
    }
    auto output = workDirectory / "server.out";
    // The port was free when it was picked; should something have taken it since, ask again for
    // a while rather than fail.
    auto deadline = std::chrono::steady_clock::now() + 30s;
    while (true) {
        std::filesystem::remove(output);
        server_ = Process(argv, {}, output);
        bool up = waitUntil(
            [&] {
                std::ifstream in(output);
                std::stringstream s;
                s << in.rdbuf();
                return s.str().find("Serving") != std::string::npos || !server_.running();
            },
            10000ms);
        if (up && server_.running()) return;
        if (std::chrono::steady_clock::now() >= deadline)
            throw std::runtime_error("The test site did not start (port " + std::to_string(port) + ")");
        // Nothing announces that another run has let the port go: ask again after a pause.
        std::this_thread::sleep_for(500ms);
    }
}

std::vector<std::string> Site::requests() const {
    std::vector<std::string> lines;
    std::ifstream in(log_);
    std::string line;
    while (std::getline(in, line)) {
        auto space = line.find(' ');
        lines.push_back(space == std::string::npos ? line : line.substr(space + 1));
    }
    return lines;
}

int Site::count(const std::string& requestStart) const {
    int n = 0;
    for (auto& r : requests())
        if (r.rfind(requestStart, 0) == 0) ++n;
    return n;
}

bool Site::waitFor(const std::string& requestStart, int atLeast, Millis limit) const {
    return waitUntil([&] { return count(requestStart) >= atLeast; }, limit);
}

App::App(const std::filesystem::path& workDirectory, const std::string& homeUrl,
         const std::map<std::string, std::string>& extraEnv)
    : output_(workDirectory / "app.out") {
    auto home = workDirectory / "home";
    std::filesystem::create_directories(home);
    std::map<std::string, std::string> env{
        {"HOME", home.string()},
        {"XDG_CONFIG_HOME", (home / ".config").string()},
        {"XDG_DATA_HOME", (home / ".local/share").string()},
        {"XDG_CACHE_HOME", (home / ".cache").string()},
        {"NO_AT_BRIDGE", "1"},
        // The texts of the notices the application shows.
        {"VELTRIN_TEST_NOTICE_LOG", (workDirectory / "notices.log").string()},
        // The test site's address is the application's home.
        {"VELTRIN_TEST_HOME_URL", homeUrl},
    };
    // A sanitized build still stops at any memory error, but leaks are not checked at the exit of
    // the whole desktop program: GTK and the web engine keep allocations for the life of the
    // process that would drown the report. Our own leaks are checked by the unit and render tests.
    if (const char* options = std::getenv("ASAN_OPTIONS"))
        env["ASAN_OPTIONS"] = std::string(options) + ":detect_leaks=0";
    else
        env["ASAN_OPTIONS"] = "detect_leaks=0";
    for (auto& [k, v] : extraEnv) env[k] = v;
    process_ = Process({std::string(VELTRIN_E2E_BUNDLE_DIR) + "/veltrin_delivery_app"}, env, output_);
}

std::optional<unsigned long> App::findWindow(Millis limit) {
    std::optional<unsigned long> found;
    waitUntil(
        [&] {
            std::string out = run("xdotool search --name '^Veltrin Delivery$' 2>/dev/null");
            if (out.empty()) return false;
            found = std::stoul(out);
            return true;
        },
        limit, 10ms);
    if (!found) std::cerr << diagnosis();
    return found;
}

std::string App::diagnosis() {
    std::ostringstream text;
    text << "--- the application (pid " << process_.pid() << ") ---\n";
    if (auto code = process_.waitFor(0ms)) {
        text << "it has ended with exit code " << *code << "\n";
    } else {
        // Where each of its threads waits: its name, the kernel function and the system call.
        text << "it is running; its threads:\n"
             << run("for t in /proc/" + std::to_string(process_.pid()) +
                    "/task/*; do echo \"$(cat $t/comm) $(cat $t/wchan) syscall $(cut -d' ' -f1 $t/syscall)\"; done "
                    "2>/dev/null");
        // Their stacks too, where a debugger is installed (it is not a dependency of the tests).
        text << run("command -v gdb >/dev/null && gdb -p " + std::to_string(process_.pid()) +
                    " -batch -ex 'thread apply all bt 15' 2>/dev/null | grep -E '^(Thread|#)'");
    }
    text << "its output:\n" << run("tail -n 40 '" + output_.string() + "' 2>/dev/null");
    text << "top-level windows:\n" << run("xwininfo -root -children 2>/dev/null | tail -n +7");
    // Whether the display itself still answers, and what the virtual X servers are doing: a start
    // that cannot even open the display ends silently with exit code 1.
    const char* display = std::getenv("DISPLAY");
    text << "the display " << (display ? display : "(unset)") << ": "
         << run("xwininfo -root >/dev/null 2>&1 && echo answers || echo 'does not answer'")
         << run("ps -o pid,stat,etime,args -C Xvfb 2>/dev/null; ls -la /tmp/.X11-unix/ 2>/dev/null; "
                "tail -n 20 " +
                (std::filesystem::temp_directory_path() / ("veltrin-e2e-x-" + std::to_string(getpid())) / "xvfb.log")
                    .string() +
                " 2>/dev/null");
    return text.str();
}

Geometry App::geometry(unsigned long window) const {
    Geometry g;
    std::istringstream in(run("xwininfo -id " + std::to_string(window) + " 2>/dev/null"));
    std::string line;
    auto valueAfter = [](const std::string& l, const std::string& key) -> std::optional<int> {
        auto p = l.find(key);
        if (p == std::string::npos) return std::nullopt;
        return std::atoi(l.c_str() + p + key.size());
    };
    while (std::getline(in, line)) {
        if (auto v = valueAfter(line, "Absolute upper-left X:")) g.x = *v;
        if (auto v = valueAfter(line, "Absolute upper-left Y:")) g.y = *v;
        if (auto v = valueAfter(line, "Width:")) g.width = *v;
        if (auto v = valueAfter(line, "Height:")) g.height = *v;
        if (line.find("Map State: IsViewable") != std::string::npos) g.viewable = true;
    }
    return g;
}

std::string App::property(unsigned long window, const std::string& name) const {
    return run("xprop -id " + std::to_string(window) + " " + name + " 2>/dev/null");
}

std::vector<pid_t> App::children() const {
    std::vector<pid_t> pids;
    std::istringstream in(run("pgrep -P " + std::to_string(process_.pid())));
    pid_t p;
    while (in >> p) pids.push_back(p);
    return pids;
}

void movePointer(int x, int y) { run("xdotool mousemove --sync " + std::to_string(x) + " " + std::to_string(y)); }

void click(int x, int y) {
    // --sync returns once the server has moved the pointer, so the press that follows lands
    // there; the application receives the motion before the press, in the server's order.
    movePointer(x, y);
    run("xdotool click 1");
}

void closeWindow(unsigned long window) { run(std::string(VELTRIN_E2E_CLOSE_WINDOW) + " " + std::to_string(window)); }

bool processExists(pid_t pid) {
    // A zombie waiting for its parent to reap it has ended all the same.
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    if (!std::getline(stat, text)) return false;
    auto close = text.rfind(')');
    return close != std::string::npos && close + 2 < text.size() && text[close + 2] != 'Z';
}

}  // namespace e2e
