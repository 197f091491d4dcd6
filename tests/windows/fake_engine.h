#pragma once

// A stand-in for the engine's host calls, so the host's window classes are tested alone: what
// the host asked for is recorded, and what the engine answers is set by each test.

#include <windows.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

struct FakeEngineState {
    unsigned monitorDpi = 96;
    // Controller creation.
    bool failEngine = false;
    int controllersCreated = 0;
    int controllersDestroyed = 0;
    int lastWidth = 0, lastHeight = 0;
    HWND lastView = nullptr;
    // What happened, in order: "registrar:<name>", "plugin:<name>", "callback", "redraw".
    std::vector<std::string> events;
    HWND viewParentAtCallback = nullptr;
    std::vector<HWND> viewParentsAtPlugins;
    std::function<void()> nextFrame;
    std::optional<std::intptr_t> hookResult;
    unsigned hookMessage = 0;
    int fontReloads = 0;
    int resyncs = 0;

    void reset() { *this = FakeEngineState(); }
};

FakeEngineState& fakeEngine();
