#pragma once

// What tests share for touching the machine: whole files, environment variables that are put
// back afterwards, and a temporary home directory. POSIX only: the Windows tests run under Wine
// with wide-character environments, and windows/windows_test_environment.h is theirs.

#include <cstdlib>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>

namespace veltrin::testkit {

inline std::string readFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

inline void writeFile(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// One environment variable for a scope: whatever it was before (unset included) comes back.
class ScopedEnvironment {
public:
    explicit ScopedEnvironment(std::string name) : name_(std::move(name)) {
        if (const char* value = ::getenv(name_.c_str())) old_ = value;
    }
    ScopedEnvironment(std::string name, const std::string& value) : ScopedEnvironment(std::move(name)) { set(value); }
    ~ScopedEnvironment() {
        if (old_)
            ::setenv(name_.c_str(), old_->c_str(), 1);
        else
            ::unsetenv(name_.c_str());
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

    void set(const std::string& value) { ::setenv(name_.c_str(), value.c_str(), 1); }
    void unset() { ::unsetenv(name_.c_str()); }

private:
    std::string name_;
    std::optional<std::string> old_;
};

// A fresh directory under the system's temporary folder (a unique name, never one that a
// parallel run uses), removed with everything in it at the end of the scope.
class TemporaryDirectory {
public:
    explicit TemporaryDirectory(const std::string& prefix = "veltrin-test") {
        std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary directory " + pattern);
        path_ = pattern;
    }
    ~TemporaryDirectory() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TemporaryDirectory(const TemporaryDirectory&) = delete;
    TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// A home directory of the test's own: HOME points at it, the XDG configuration folder is the
// default one inside it, and the Windows profile variable (read by portable code) too.
class TemporaryHome {
public:
    TemporaryHome() {
        home_.set(path().string());
        configHome_.unset();
        profile_.set(path().string());
    }
    const std::filesystem::path& path() const { return directory_.path(); }
    std::filesystem::path downloads() const { return path() / "Downloads"; }

private:
    TemporaryDirectory directory_{"veltrin-home"};
    ScopedEnvironment home_{"HOME"};
    ScopedEnvironment configHome_{"XDG_CONFIG_HOME"};
    ScopedEnvironment profile_{"USERPROFILE"};
};

// The origin of an address: scheme, host and port, without the path.
inline std::string homeOrigin(const std::string& address) {
    const auto start = address.find("://");
    const auto end = start == std::string::npos ? std::string::npos : address.find('/', start + 3);
    return end == std::string::npos ? address : address.substr(0, end);
}

}  // namespace veltrin::testkit
