#include <gtest/gtest.h>

#include "engine/geometry.h"

namespace veltrin {
namespace {

// Neighbours that touch in logical pixels still touch on the device's grid, at every scale, and
// a rectangle keeps the same pixel size wherever it sits (rounding origin and size apart fails
// both).
TEST(DevicePixelEdges, NeighboursStayFlushAndSizesDoNotDrift) {
    for (double scale : {1.0, 1.25, 1.5, 1.75, 2.0}) {
        SCOPED_TRACE(scale);
        const Rect toolbar{0, 0, 800.3, 56.4}, page{0, 56.4, 800.3, 600.2};
        const PixelEdges top = devicePixelEdges(toolbar, scale), below = devicePixelEdges(page, scale);
        EXPECT_EQ(top.bottom, below.top);
        EXPECT_EQ(top.left, below.left);
        EXPECT_EQ(top.right, below.right);
    }
    const Rect cells[] = {{0, 0, 10.5, 10}, {10.5, 0, 10.5, 10}, {21, 0, 10.5, 10}};
    for (int i = 0; i + 1 < 3; ++i)
        EXPECT_EQ(devicePixelEdges(cells[i], 1.5).right, devicePixelEdges(cells[i + 1], 1.5).left);
}

TEST(DevicePixelEdges, ScalesEachEdge) {
    EXPECT_EQ(devicePixelEdges(Rect{1.2, 2.6, 10, 20}, 2.0), (PixelEdges{2, 5, 22, 45}));
    EXPECT_EQ(devicePixelEdges(Rect{-3.4, 0, 3.4, 1}, 1.0), (PixelEdges{-3, 0, 0, 1}));
    EXPECT_EQ(devicePixelEdges(Rect{}, 1.5), (PixelEdges{}));
}

}  // namespace
}  // namespace veltrin
