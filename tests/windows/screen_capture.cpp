/*
 * Copies a window's client area off the screen into an array of pixels, which can then be saved as
 * a picture or searched for a colour. The copy is taken from the screen and not from the window,
 * so whatever covers the window is captured too. A window without a client area gives an empty
 * capture, for which saving returns false and a search counts nothing.
 */
#include "screen_capture.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

Capture capture(HWND hwnd) {
    Capture c;
    RECT client{};
    GetClientRect(hwnd, &client);
    POINT origin{0, 0};
    ClientToScreen(hwnd, &origin);
    c.width = client.right;
    c.height = client.bottom;
    if (c.width <= 0 || c.height <= 0) return c;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = c.width;
    // A negative height puts the top row first, the order Capture::at expects.
    info.bmiHeader.biHeight = -c.height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ previous = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, c.width, c.height, screen, origin.x, origin.y, SRCCOPY);
    // GDI may batch its drawing; the copy must be finished before the bits are read directly.
    GdiFlush();
    auto* p = static_cast<std::uint32_t*>(bits);
    c.pixels.assign(p, p + static_cast<std::size_t>(c.width) * c.height);
    // A bitmap cannot be deleted while it is selected into a context.
    SelectObject(memory, previous);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return c;
}

bool saveBitmap(const Capture& c, const wchar_t* path) {
    if (c.width <= 0 || c.height <= 0) return false;
    FILE* f = _wfopen(path, L"wb");
    if (!f) return false;
    // BMP rows are padded to a multiple of 4 bytes: a width of 5 needs 15 and takes 16.
    const int row = (c.width * 3 + 3) & ~3;
    BITMAPFILEHEADER file{};
    BITMAPINFOHEADER info{};
    file.bfType = 0x4D42;
    file.bfOffBits = sizeof(file) + sizeof(info);
    file.bfSize = file.bfOffBits + static_cast<DWORD>(row) * c.height;
    info.biSize = sizeof(info);
    info.biWidth = c.width;
    info.biHeight = c.height;  // bottom-up
    info.biPlanes = 1;
    info.biBitCount = 24;
    fwrite(&file, sizeof(file), 1, f);
    fwrite(&info, sizeof(info), 1, f);
    std::vector<unsigned char> line(static_cast<std::size_t>(row), 0);
    for (int y = c.height - 1; y >= 0; --y) {
        for (int x = 0; x < c.width; ++x) {
            const std::uint32_t p = c.at(x, y);
            // The file stores blue, green, red.
            line[x * 3] = p & 0xFF;
            line[x * 3 + 1] = (p >> 8) & 0xFF;
            line[x * 3 + 2] = (p >> 16) & 0xFF;
        }
        fwrite(line.data(), 1, line.size(), f);
    }
    return fclose(f) == 0;
}

bool closeTo(std::uint32_t rgb, std::uint32_t expected, int tolerance) {
    for (int shift : {0, 8, 16}) {
        int a = static_cast<int>((rgb >> shift) & 0xFF), b = static_cast<int>((expected >> shift) & 0xFF);
        // Each channel is judged alone, and a difference equal to the tolerance still matches.
        if (std::abs(a - b) > tolerance) return false;
    }
    return true;
}

Found find(const Capture& c, std::uint32_t colour, RECT region) {
    Found f;
    long sx = 0, sy = 0;
    // Starts inside out so the first match sets all four edges. Without a match it stays so; check
    // count first.
    f.box = {c.width, c.height, -1, -1};
    for (int y = std::max<int>(0, region.top); y < std::min<int>(c.height, region.bottom); ++y)
        for (int x = std::max<int>(0, region.left); x < std::min<int>(c.width, region.right); ++x)
            if (closeTo(c.at(x, y), colour)) {
                ++f.count;
                sx += x;
                sy += y;
                f.box.left = std::min<LONG>(f.box.left, x);
                f.box.top = std::min<LONG>(f.box.top, y);
                f.box.right = std::max<LONG>(f.box.right, x + 1);
                f.box.bottom = std::max<LONG>(f.box.bottom, y + 1);
            }
    // The average position, which need not itself be a matching pixel.
    if (f.count) f.centre = {static_cast<LONG>(sx / f.count), static_cast<LONG>(sy / f.count)};
    return f;
}
