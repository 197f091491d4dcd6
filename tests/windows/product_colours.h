#pragma once

// The product's colours that the tests look for on the screen (0xRRGGBB, as Capture gives them).

#include <cstdint>

inline constexpr std::uint32_t kToolbarTeal = 0x002F32;
inline constexpr std::uint32_t kErrorRed = 0xF44336;
// A filled button (Retry): the scheme's primary colour.
inline constexpr std::uint32_t kButtonTeal = 0x006A63;
inline constexpr std::uint32_t kProgressTeal = 0x00A89D;
// A notice: the scheme's inverse surface.
inline constexpr std::uint32_t kNoticeGrey = 0x2B3231;
