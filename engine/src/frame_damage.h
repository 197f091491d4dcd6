#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

namespace veltrin {

// Which rows of a frame's pixels changed since the frame before: the view repaints every frame
// whole, but only the band that changed needs to reach the screen (a progress bar animating
// under a page changes a few rows of a full-window layer). One 64-bit hash per row is kept, not
// a copy of the pixels.
class FrameDamage {
public:
    struct Rows {
        int first = 0, end = 0;  // [first, end)
        bool operator==(const Rows&) const = default;
    };

    // The rows that differ from the last call's pixels; all of them when the size changed (or
    // on the first call); nullopt when nothing changed. `pixels` are 32-bit, `stride` bytes a row.
    std::optional<Rows> update(const void* pixels, int width, int height, std::size_t stride) {
        const bool resized = width != width_ || static_cast<std::size_t>(height) != rows_.size();
        if (resized) {
            width_ = width;
            rows_.assign(static_cast<std::size_t>(height), 0);
        }
        int first = -1, last = -1;
        const auto* bytes = static_cast<const unsigned char*>(pixels);
        for (int y = 0; y < height; ++y) {
            const std::uint64_t hash = rowHash(bytes + static_cast<std::size_t>(y) * stride, width);
            if (resized || hash != rows_[static_cast<std::size_t>(y)]) {
                rows_[static_cast<std::size_t>(y)] = hash;
                if (first < 0) first = y;
                last = y;
            }
        }
        if (first < 0) return std::nullopt;
        return Rows{first, last + 1};
    }

    // Forgets the last frame: the next update reports every row.
    void reset() {
        rows_.clear();
        width_ = 0;
    }

private:
    static std::uint64_t rowHash(const unsigned char* row, int width) {
        // Two pixels a step, each step mixed in with a multiply and a shift: fast, and a changed
        // pixel changes the hash but for odds of one in 2^64.
        std::uint64_t hash = 0x9E3779B97F4A7C15ull;
        const std::size_t bytes = static_cast<std::size_t>(width) * 4;
        std::size_t at = 0;
        for (; at + 8 <= bytes; at += 8) {
            std::uint64_t word;
            std::memcpy(&word, row + at, 8);
            hash = (hash ^ word) * 0xFF51AFD7ED558CCDull;
            hash ^= hash >> 32;
        }
        if (at < bytes) {
            std::uint32_t last;
            std::memcpy(&last, row + at, 4);
            hash = (hash ^ last) * 0xFF51AFD7ED558CCDull;
            hash ^= hash >> 32;
        }
        return hash;
    }

    int width_ = 0;
    std::vector<std::uint64_t> rows_;
};

}  // namespace veltrin
