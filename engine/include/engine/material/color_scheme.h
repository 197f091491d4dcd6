#pragma once

#include <cstdint>

namespace veltrin::material {

// Material colour roles, 0xAARRGGBB.
struct ColorScheme {
    std::uint32_t primary, onPrimary, primaryContainer, onPrimaryContainer;
    std::uint32_t secondary, onSecondary, secondaryContainer, onSecondaryContainer;
    std::uint32_t tertiary, onTertiary, tertiaryContainer, onTertiaryContainer;
    std::uint32_t error, onError, errorContainer, onErrorContainer;
    std::uint32_t surface, onSurface, surfaceVariant, onSurfaceVariant;
    std::uint32_t surfaceDim, surfaceBright, surfaceContainerLowest, surfaceContainerLow, surfaceContainer,
        surfaceContainerHigh, surfaceContainerHighest;
    std::uint32_t outline, outlineVariant, shadow, scrim;
    std::uint32_t inverseSurface, onInverseSurface, inversePrimary, surfaceTint;
};

// The light scheme generated from the product's seed colour (see tools/colors).
const ColorScheme& lightScheme();

}  // namespace veltrin::material
