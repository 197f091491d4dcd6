#pragma once

// What the Windows tests share for touching the machine they run on (a Wine prefix that the
// tests use one after another): environment variables and registry values put back afterwards,
// whole files, and a user profile folder of the test's own.

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <utility>

namespace veltrin::testkit {

// The variable's value in this process, empty when it is unset.
inline std::wstring environmentVariable(const wchar_t* name) {
    const DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
    if (size == 0) return {};
    std::wstring value(size, L'\0');
    value.resize(GetEnvironmentVariableW(name, value.data(), size));
    return value;
}

inline std::string readFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

// One environment variable of this process (inherited by the programs it starts) for a scope:
// whatever it was before (unset included) comes back.
class ScopedEnvironment {
public:
    explicit ScopedEnvironment(std::wstring name) : name_(std::move(name)) {
        if (GetEnvironmentVariableW(name_.c_str(), nullptr, 0) != 0) old_ = environmentVariable(name_.c_str());
    }
    ScopedEnvironment(std::wstring name, const std::wstring& value) : ScopedEnvironment(std::move(name)) { set(value); }
    ~ScopedEnvironment() { SetEnvironmentVariableW(name_.c_str(), old_ ? old_->c_str() : nullptr); }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

    void set(const std::wstring& value) { SetEnvironmentVariableW(name_.c_str(), value.c_str()); }
    void unset() { SetEnvironmentVariableW(name_.c_str(), nullptr); }

private:
    std::wstring name_;
    std::optional<std::wstring> old_;
};

// The system DPI Wine gives to processes started from now on, for a scope; 96 comes back.
class SystemDpi {
public:
    explicit SystemDpi(DWORD dpi) { set(dpi); }
    ~SystemDpi() { set(96); }
    SystemDpi(const SystemDpi&) = delete;
    SystemDpi& operator=(const SystemDpi&) = delete;

private:
    static void set(DWORD dpi) {
        RegSetKeyValueW(HKEY_CURRENT_USER, L"Control Panel\\Desktop", L"LogPixels", REG_DWORD, &dpi, sizeof(dpi));
    }
};

// A fresh, empty folder under the temporary folder that USERPROFILE names for the scope (the
// programs the test starts inherit it), removed with everything in it afterwards. The name holds
// the process and a count, so neither a parallel run nor the test before shares it.
class TemporaryProfile {
public:
    explicit TemporaryProfile(const std::wstring& prefix) : path_(makePath(prefix)), profile_(L"USERPROFILE", path_) {}
    ~TemporaryProfile() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TemporaryProfile(const TemporaryProfile&) = delete;
    TemporaryProfile& operator=(const TemporaryProfile&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path downloads() const { return path_ / L"Downloads"; }

private:
    static std::filesystem::path makePath(const std::wstring& prefix) {
        static int count = 0;
        wchar_t temp[MAX_PATH] = {};
        GetTempPathW(MAX_PATH, temp);
        std::filesystem::path path =
            std::filesystem::path(temp) /
            (prefix + L"-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(++count));
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
        return path;
    }

    std::filesystem::path path_;
    ScopedEnvironment profile_;
};

}  // namespace veltrin::testkit
