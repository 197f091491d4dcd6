// The administrator's policy over the product's own build: it moves the home address (and the
// trust that goes with it) without a rebuild; an unusable one loads nothing and says why.
#include <sys/stat.h>

#include <fstream>

#include "edition_fixture.h"

namespace e2e {
namespace {

class PolicyTest : public EditionTest {
protected:
    // The policy file, owned by the user running the tests (the test builds' stand-in for root).
    std::map<std::string, std::string> policy(const std::string& text, mode_t mode = 0644) {
        const auto folder = work_ / "policy";
        std::filesystem::create_directories(folder);
        const auto file = folder / "policy.json";
        std::ofstream(file) << text;
        ::chmod(file.c_str(), mode);
        return {{"VELTRIN_TEST_POLICY_FILE", file.string()}};
    }
    Geometry start(const std::map<std::string, std::string>& env) {
        startSite();
        return openApp(env);
    }
};

TEST_F(PolicyTest, ThePolicysHomeAddressIsLoadedInPlaceOfTheBuilds) {
    // The build's home (the site's root, on 127.0.0.1) gives way to the policy's, on another origin.
    const std::string home = siteAddress("localhost") + "/downloads.html";
    start(policy(R"({"HomeUrl": ")" + home + R"("})"));
    ASSERT_FALSE(HasFailure());
    auto& site = *site_;
    ASSERT_TRUE(site.waitFor("GET /downloads.html", 1, 20000ms)) << "the policy's home address was not loaded";
    EXPECT_EQ(site.count("GET / "), 0) << "the build's home address was loaded";
}

TEST_F(PolicyTest, AnUnusablePolicyLoadsNothingAndSaysWhy) {
    const struct {
        const char* name;
        std::string text;
        mode_t mode;
    } cases[] = {
        {"another_scheme", R"({"HomeUrl": "ftp://files.example/erp"})", 0644},
        {"no_origin", R"({"TrustedOrigins": ["https://erp.example.com/orders"]})", 0644},
        {"damaged", R"({"HomeUrl": )", 0644},
        {"writable_by_others", R"({"HomeUrl": "https://erp.example.com/"})", 0666},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Geometry g = start(policy(c.text, c.mode));
        ASSERT_FALSE(HasFailure());
        EXPECT_TRUE(waitUntil([&] { return errorViewShown(g, std::string("policy_") + c.name); }, 20000ms, 250ms))
            << "no error view";
        EXPECT_EQ(site_->count("GET /"), 0) << "a page was loaded";
        app_.reset();
        site_.reset();
    }
}

}  // namespace
}  // namespace e2e
