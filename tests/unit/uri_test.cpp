/*
 * Checks that addresses are reduced to an origin of scheme, host and port, that malformed ones are
 * refused, and that two addresses can be compared by origin. parseUri() reports bad input by
 * throwing, whereas sameOrigin() answers false for it.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "uri.h"

using veltrin::app::internal::parseUri;
using veltrin::app::internal::sameOrigin;

TEST(Uri, OriginLeavesOutDefaultPortsAndLowersCase) {
    struct Case {
        const char* address;
        const char* origin;
    } cases[] = {
        {"https://erp.example.com/", "https://erp.example.com"},
        {"HTTPS://ERP.Example.com:443/orders?x=1", "https://erp.example.com"},
        {"http://127.0.0.1:8765/index.html", "http://127.0.0.1:8765"},
        {"http://localhost:80", "http://localhost"},
        {"https://user:pw@erp.example.com:8443#top", "https://erp.example.com:8443"},
        {"http://[::1]:9000/", "http://[::1]:9000"},
    };
    for (const auto& c : cases) EXPECT_EQ(parseUri(c.address).origin(), c.origin) << c.address;
}

TEST(Uri, RejectsWhatIsNotAnAbsoluteAddress) {
    // Among the port cases, 99999 is above the highest port, 65535, and 8a is not a number
    // throughout.
    for (const char* bad : {"", "erp.example.com", "https:/erp", "://x", "https://", "https://host:99999/",
                            "https://host:8a/", "1http://x"})
        EXPECT_THROW(parseUri(bad), std::invalid_argument) << bad;
}

TEST(Uri, SameOriginNeedsSchemeHostAndPortToMatch) {
    const char* home = "http://127.0.0.1:8765/index.html";
    // The path plays no part: one address has none and the other has /index.html.
    EXPECT_TRUE(sameOrigin("http://127.0.0.1:8765", home));
    EXPECT_FALSE(sameOrigin("http://127.0.0.1:8766", home));
    EXPECT_FALSE(sameOrigin("https://127.0.0.1:8765", home));
    EXPECT_FALSE(sameOrigin("http://localhost:8765", home));
    // parseUri() throws for an empty address, yet the comparison must give a plain false.
    EXPECT_FALSE(sameOrigin("", home));
    EXPECT_FALSE(sameOrigin("null", home));  // opaque origins (data: frames, sandboxed frames)
}
