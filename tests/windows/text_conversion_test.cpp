/*
 * Checks conversion between UTF-16 and UTF-8 in both directions, with each table row run as a test
 * of its own. A row gives the results of both narrowing functions: the exact one refuses
 * ill-formed text by returning nothing, the forgiving one puts U+FFFD in its place. Separate tests
 * cover a null pointer and ill-formed UTF-8.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "engine/windows/text.h"

namespace {

using veltrin::win32::narrow;
using veltrin::win32::narrowExactly;
using veltrin::win32::widen;

// One UTF-16 text, what an exact conversion gives (nothing when it must refuse) and what the
// forgiving one gives.
struct ConversionCase {
    const char* name;
    std::wstring text;
    std::optional<std::string> exact;
    std::string forgiving;
};

class Utf16ToUtf8 : public testing::TestWithParam<ConversionCase> {};

TEST_P(Utf16ToUtf8, Converts) {
    EXPECT_EQ(narrowExactly(GetParam().text), GetParam().exact);
    EXPECT_EQ(narrow(GetParam().text), GetParam().forgiving);
    // Only an exact result widens back to the same text: a lone 0xD800 narrows to EF BF BD, which
    // would return as U+FFFD. The Empty row holds an empty string, not nothing, so it is checked
    // here too.
    if (GetParam().exact) {
        EXPECT_EQ(widen(*GetParam().exact), GetParam().text);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, Utf16ToUtf8,
    testing::Values(
        ConversionCase{"Empty", L"", "", ""}, ConversionCase{"Ascii", L"--flag=value", "--flag=value", "--flag=value"},
        ConversionCase{"Accents", L"r\u00e9sum\u00e9 \u00fcber",
                       "r\xc3\xa9sum\xc3\xa9 \xc3\xbc"
                       "ber",
                       "r\xc3\xa9sum\xc3\xa9 \xc3\xbc"
                       "ber"},
        ConversionCase{"SurrogatePair", L"\U0001F600!", "\xf0\x9f\x98\x80!", "\xf0\x9f\x98\x80!"},
        ConversionCase{"UnpairedHighSurrogate", std::wstring(L"a") + wchar_t(0xD800) + L"b", std::nullopt,
                       "a\xef\xbf\xbd"
                       "b"},
        ConversionCase{"UnpairedLowSurrogate", std::wstring(1, wchar_t(0xDC00)), std::nullopt, "\xef\xbf\xbd"},
        // Nothing is cut: command lines and runtime texts may be longer than a path.
        ConversionCase{"Long", std::wstring(40000, L'x'), std::string(40000, 'x'), std::string(40000, 'x')}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Utf16ToUtf8, NullFromAnApiGivesAnEmptyString) {
    const wchar_t* none = nullptr;
    EXPECT_EQ(narrow(none), "");
    EXPECT_EQ(narrow(L"plain"), "plain");
}

TEST(Utf8ToUtf16, IllFormedBytesBecomeReplacementCharacters) {
    // The literal is split because a hex escape takes in every hex digit that follows, and b is
    // one.
    EXPECT_EQ(widen("a\xff"
                    "b"),
              std::wstring(L"a\uFFFDb"));
    EXPECT_EQ(widen(""), L"");
}

}  // namespace
