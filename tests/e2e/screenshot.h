#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace e2e {

// The whole screen as `import` captured it, saved under the test output directory.
class Screenshot {
public:
    // name: the file name (without .png) the capture is kept under, to look at afterwards.
    static Screenshot take(const std::string& name);
    bool valid() const { return static_cast<bool>(surface_); }
    // 0xRRGGBB of a screen pixel; 0 outside.
    std::uint32_t rgb(int x, int y) const;
    // How many pixels of the rectangle have exactly this colour.
    int count(int x, int y, int width, int height, std::uint32_t rgb) const;
    const std::string& path() const { return path_; }

private:
    std::shared_ptr<void> surface_;
    std::string path_;
};

}  // namespace e2e
