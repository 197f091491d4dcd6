// When the page's process dies: once brought back by itself, twice within a minute left to the user.
#include <gtest/gtest.h>

#include "crash_recovery.h"

using namespace veltrin;
using namespace veltrin::app::internal;
using Step = CrashRecovery::Step;

namespace {

TEST(CrashRecovery, ReloadsOnceAndShowsTheErrorWhenItDiesAgainWithinAMinute) {
    struct Case {
        const char* name;
        std::vector<std::pair<long, Step>> failures;  // time in ms, expected step
    };
    const Case cases[] = {
        {"first failure", {{1000, Step::reload}}},
        {"again after 59 s", {{1000, Step::reload}, {60'000, Step::showError}}},
        {"again after exactly a minute", {{1000, Step::reload}, {61'000, Step::reload}}},
        {"again much later", {{1000, Step::reload}, {500'000, Step::reload}, {520'000, Step::showError}}},
        // After the error view the user's Retry starts afresh: the next failure reloads again.
        {"after the error view", {{0, Step::reload}, {10, Step::showError}, {20, Step::reload}, {30, Step::showError}}},
    };
    for (const auto& c : cases) {
        CrashRecovery recovery;
        for (const auto& [at, expected] : c.failures)
            EXPECT_EQ(recovery.onProcessFailed(Milliseconds(at)), expected) << c.name << " at " << at;
    }
}

}  // namespace
