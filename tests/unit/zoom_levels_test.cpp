// The page zoom's steps, as browsers take them.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "zoom_levels.h"

using namespace veltrin::app::internal;

namespace {

TEST(ZoomLevels, StepsUpAndDownThroughTheBrowsersLevelsAndStopsAtTheEnds) {
    struct Case {
        double from, in, out;
    };
    const Case cases[] = {
        {1.0, 1.1, 0.9},      {1.1, 1.25, 1.0}, {0.67, 0.75, 0.5}, {2.5, 3.0, 2.0}, {3.0, 3.0, 2.5},  // the top stays
        {0.5, 0.67, 0.5},      // the bottom stays
        {1.05, 1.1, 1.0},      // between steps: the next one each way
        {2.0 / 3, 0.75, 0.5},  // two thirds is the 67 % step
        {9.0, 3.0, 2.5},       // out of range: brought in first
        {0.1, 0.67, 0.5},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(zoomedIn(c.from), c.in) << "in from " << c.from;
        EXPECT_DOUBLE_EQ(zoomedOut(c.from), c.out) << "out from " << c.from;
    }
}

TEST(ZoomLevels, WhatIsNoZoomComesBackAsOneHundredPercent) {
    for (double bad : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()})
        EXPECT_DOUBLE_EQ(clampZoom(bad), 1.0) << bad;
    EXPECT_DOUBLE_EQ(clampZoom(0.2), 0.5);
    EXPECT_DOUBLE_EQ(clampZoom(4), 3.0);
    EXPECT_DOUBLE_EQ(clampZoom(1.3), 1.3);  // a level of its own is kept
}

TEST(ZoomLevels, PercentTextIsRounded) {
    EXPECT_EQ(zoomPercent(1.0), "100%");
    EXPECT_EQ(zoomPercent(0.67), "67%");
    EXPECT_EQ(zoomPercent(2.0 / 3), "67%");
    EXPECT_EQ(zoomPercent(1.25), "125%");
    EXPECT_EQ(zoomPercent(3.0), "300%");
}

}  // namespace
