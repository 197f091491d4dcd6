// A page whose process does not answer: left alone while it is busy for a while, asked about
// once it stays busy, and asked again after an answer only if it is still busy a while later.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/headless_loop.h"
#include "unresponsive_page.h"

using namespace veltrin;
using namespace veltrin::app::internal;

namespace {

constexpr Milliseconds kPatience{15000};

TEST(UnresponsivePage, AsksOnlyWhenThePageStaysBusy) {
    // Steps: "busy", "answers", "answered" (the user's Wait or Reload), or a number of seconds
    // that pass; after each, whether the question shows.
    struct Step {
        std::string what;
        bool asking;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        int changes;  // how often the question showed or went
    };
    const Case cases[] = {
        {"busy for a while", {{"busy", false}, {"14", false}, {"answers", false}, {"60", false}}, 0},
        {"stays busy", {{"busy", false}, {"14", false}, {"1", true}}, 1},
        {"told again while busy does not restart the wait",
         {{"busy", false}, {"10", false}, {"busy", false}, {"5", true}},
         1},
        {"answers while asked", {{"busy", false}, {"15", true}, {"answers", false}, {"60", false}}, 2},
        {"waited, still busy: asked again a while later",
         {{"busy", false}, {"15", true}, {"answered", false}, {"14", false}, {"1", true}},
         3},
        {"waited, then it answers",
         {{"busy", false}, {"15", true}, {"answered", false}, {"answers", false}, {"60", false}},
         2},
        {"busy again after answering starts a new wait",
         {{"busy", false}, {"10", false}, {"answers", false}, {"busy", false}, {"10", false}, {"5", true}},
         1},
        {"an answer with no question changes nothing", {{"answered", false}, {"busy", false}, {"15", true}}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HeadlessLoop loop;
        CurrentLoop current(loop);
        int changes = 0;
        UnresponsivePage page(kPatience, [&] { ++changes; });
        for (const auto& step : c.steps) {
            if (step.what == "busy")
                page.stoppedAnswering();
            else if (step.what == "answers")
                page.answers();
            else if (step.what == "answered")
                page.answered();
            else
                loop.advance(Milliseconds(std::stol(step.what) * 1000));
            EXPECT_EQ(page.asking(), step.asking) << "after " << step.what;
        }
        EXPECT_EQ(changes, c.changes);
    }
}

TEST(UnresponsivePage, GoingLeavesNoTimerBehind) {
    HeadlessLoop loop;
    CurrentLoop current(loop);
    {
        UnresponsivePage page(kPatience, [] { FAIL() << "asked after it went"; });
        page.stoppedAnswering();
        EXPECT_EQ(loop.pendingTimers(), 1u);
    }
    EXPECT_EQ(loop.pendingTimers(), 0u);
    loop.advance(kPatience * 2);
}

}  // namespace
