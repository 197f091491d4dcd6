#pragma once

// What a window shows on the screen, read back pixel by pixel, for tests that look at the
// product as the user does.

#include <windows.h>

#include <cstdint>
#include <vector>

// The window's client area as the screen shows it, 0x00RRGGBB per pixel.
struct Capture {
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;
    std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x] & 0xFFFFFF; }
};

Capture capture(HWND hwnd);
// Writes the capture as a 24-bit BMP (for a person to look at); false when it cannot.
bool saveBitmap(const Capture& capture, const wchar_t* path);

bool closeTo(std::uint32_t rgb, std::uint32_t expected, int tolerance = 12);

// Pixels of one colour inside a region, their middle and their bounding box.
struct Found {
    int count = 0;
    POINT centre{};
    RECT box{};
};
Found find(const Capture& c, std::uint32_t colour, RECT region);
