#pragma once

// A test's side of the fake WebView2 runtime (fake_runtime.cpp, whose top comment lists the
// commands and log lines): the environment that points the product's loader at it, its page
// window inside the product's window, commands sent to it and the log it keeps.

#include <windows.h>

#include <filesystem>
#include <string>

#include "windows_test_environment.h"

// Sets the variables the loader and the fake runtime read for every process started from now
// on, and puts them back when it goes. The runtime folder comes from VELTRIN_FAKE_RUNTIME_DIR
// (set by the test's CMake).
class FakeRuntimeEnvironment {
public:
    explicit FakeRuntimeEnvironment(const std::filesystem::path& log);

private:
    veltrin::testkit::ScopedEnvironment folder_;
    veltrin::testkit::ScopedEnvironment log_;
};

// The fake runtime's page window inside the product's top-level window, or null.
HWND fakeRuntimePage(HWND top);

// Sends one command; true once the fake ran it (false: no page window, unknown verb, bad
// arguments).
bool sendToFakeRuntime(HWND top, const std::wstring& command);

class FakeRuntimeLog {
public:
    explicit FakeRuntimeLog(std::filesystem::path path) : path_(std::move(path)) {}
    const std::filesystem::path& path() const { return path_; }
    std::string text() const;
    std::size_t count(const std::string& part) const;
    // Waits until the log holds `part` (a limit bounds only a hung run).
    bool waitFor(const std::string& part) const;
    // Sends "state" and returns the line it logged (empty when it did not answer).
    std::string state(HWND top) const;

private:
    std::filesystem::path path_;
};
