/*
 * Checks ConvertUtf16ToUtf8 by comparing whole returned strings, first over a table of named text
 * pairs, then for a null pointer and for input around the length limit.
 */
#include <gtest/gtest.h>

#include <string>

#include "utils.h"

namespace {

struct ConversionCase {
    // Used as the test's name suffix, so it must be unique in the table and hold only letters and
    // digits.
    const char* name;
    std::wstring text;
    // Empty also marks rejected input: one unpaired surrogate between "a" and "b" must void the
    // whole result, not give "ab".
    std::string utf8;
};

class Utf16ToUtf8 : public testing::TestWithParam<ConversionCase> {};

TEST_P(Utf16ToUtf8, Converts) { EXPECT_EQ(ConvertUtf16ToUtf8(GetParam().text.c_str()), GetParam().utf8); }

INSTANTIATE_TEST_SUITE_P(
    Texts, Utf16ToUtf8,
    testing::Values(ConversionCase{"Empty", L"", ""}, ConversionCase{"Ascii", L"--flag=value", "--flag=value"},
                    ConversionCase{"Accents", L"r\u00e9sum\u00e9 \u00fcber",
                                   "r\xc3\xa9sum\xc3\xa9 \xc3\xbc"
                                   "ber"},
                    ConversionCase{"SurrogatePair", L"\U0001F600!", "\xf0\x9f\x98\x80!"},
                    ConversionCase{"UnpairedHighSurrogate", std::wstring(L"a") + wchar_t(0xD800) + L"b", ""},
                    ConversionCase{"UnpairedLowSurrogate", std::wstring(1, wchar_t(0xDC00)), ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Utf16ToUtf8Limits, NullGivesAnEmptyString) { EXPECT_EQ(ConvertUtf16ToUtf8(nullptr), ""); }

TEST(Utf16ToUtf8Limits, StopsAfter32767CodeUnits) {
    // Each x is one code unit and one byte, so the last 7233 of the 40000 must be dropped.
    std::wstring longText(40000, L'x');
    EXPECT_EQ(ConvertUtf16ToUtf8(longText.c_str()), std::string(32767, 'x'));
    // Exactly at the limit nothing is cut.
    std::wstring atLimit(32767, L'y');
    EXPECT_EQ(ConvertUtf16ToUtf8(atLimit.c_str()).size(), 32767u);
}

}  // namespace
