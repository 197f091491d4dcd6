/*
 * Pins down how a name suggested for a download becomes one that a file can be created under.
 * Tables of exact strings cover cleaning the name, adding a time stamp and counter to it, and
 * prefixing Windows device names. The sequence tests call next() repeatedly, since each call moves
 * on to the following candidate and their order matters. Clock and platform are passed in as
 * arguments, so results do not depend on when or where the tests run.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "download_file_names.h"

namespace veltrin::app::internal {
namespace {

struct NameCase {
    // Becomes part of the test's name through the generator below, so two labels must not differ
    // in punctuation alone: GoogleTest rejects duplicate names.
    const char* label;
    // A std::string because one case holds a NUL byte, where a C string would end.
    std::string suggested;
    std::string expected;
};

class SafeFileName : public testing::TestWithParam<NameCase> {};

TEST_P(SafeFileName, MakesTheNameSafe) { EXPECT_EQ(_safeFileName(GetParam().suggested), GetParam().expected); }

// Trimming comes before the check for a leading dot, so "  .bashrc" gives "_bashrc". In
// "../../x.txt" the first dot and both slashes each turn into an underscore while the other dots
// stay. A name with nothing left after trimming falls back to download.bin.
INSTANTIATE_TEST_SUITE_P(
    Names, SafeFileName,
    testing::Values(
        NameCase{"plain", "report.pdf", "report.pdf"}, NameCase{"traversal", "../../x.txt", "_._.._x.txt"},
        NameCase{"drive path", "C:\\temp\\x.txt", "C__temp_x.txt"},
        NameCase{"every reserved character", "a<b>c:d\"e/f\\g|h?i*j", "a_b_c_d_e_f_g_h_i_j"},
        NameCase{"tabs at both ends stay as underscores", "\treport.pdf\t", "_report.pdf_"},
        NameCase{"line break inside", "two\nlines.txt", "two_lines.txt"},
        NameCase{"whole control range", std::string("\x00\x01\x1e\x1f", 4), "____"},
        NameCase{"DEL is not in the control range", "a\x7f", "a\x7f"},
        NameCase{"spaces at both ends", "   report.pdf  ", "report.pdf"}, NameCase{"tab inside spaces", "  \t  ", "_"},
        NameCase{"inner spaces kept", " a b ", "a b"}, NameCase{"empty", "", "download.bin"},
        NameCase{"spaces only", "     ", "download.bin"}, NameCase{"dots only", "..", "_."},
        NameCase{"trailing dot kept", "a.", "a."}, NameCase{"number text", "42", "42"},
        NameCase{"non-ASCII letters kept", "r\xC3\xA9sum\xC3\xA9.pdf", "r\xC3\xA9sum\xC3\xA9.pdf"},
        // U+00A0, U+3000, U+FEFF, U+202F around the name.
        NameCase{"Unicode white space trimmed", "\xC2\xA0\xE3\x80\x80name.txt\xEF\xBB\xBF\xE2\x80\xAF", "name.txt"},
        // U+0085, U+1680, U+2000, U+200A, U+2028, U+2029, U+205F.
        NameCase{"rest of the white space list",
                 "\xC2\x85\xE1\x9A\x80\xE2\x80\x80x\xE2\x80\x8A\xE2\x80\xA8\xE2\x80\xA9\xE2\x81\x9F", "x"},
        NameCase{"Unicode white space only", "\xC2\xA0\xE2\x80\x83\xE3\x80\x80", "download.bin"},
        NameCase{"inner Unicode white space kept",
                 "a\xC2\xA0"
                 "b",
                 "a\xC2\xA0"
                 "b"},
        // U+200B (zero width space) is no white space to trim but hides; U+180E shows as itself.
        NameCase{"zero width space is replaced, not trimmed", "\xE2\x80\x8Bx\xE1\xA0\x8E", "_x\xE1\xA0\x8E"},
        // A hidden name would be a login script in a home folder.
        NameCase{"leading dot", ".xprofile", "_xprofile"}, NameCase{"leading dot after spaces", "  .bashrc", "_bashrc"},
        NameCase{"inner dots kept", "a.b.c", "a.b.c"},
        // U+00AD, U+200C, U+200D, U+2060, U+2064, U+3164 inside a name.
        NameCase{"invisible characters inside",
                 "a\xC2\xAD"
                 "b\xE2\x80\x8C\xE2\x80\x8D"
                 "c\xE2\x81\xA0\xE2\x81\xA4\xE3\x85\xA4.exe",
                 "a_b__c___.exe"},
        // U+FEFF, U+2028, U+2029 and U+0085 are trimmed at the ends and replaced inside.
        NameCase{"invisible white space inside",
                 "\xEF\xBB\xBF"
                 "a\xEF\xBB\xBF"
                 "b\xE2\x80\xA8"
                 "c\xE2\x80\xA9\xC2\x85"
                 "d\xC2\x85",
                 "a_b_c__d"},
        NameCase{"an invisible character cannot hide a dot", "\xE2\x80\x8B.profile", "_.profile"},
        // U+20A0 ends in byte A0 like U+00A0 does; only whole characters are trimmed.
        NameCase{"a character ending like a space is kept", "x\xE2\x82\xA0", "x\xE2\x82\xA0"}),
    [](const testing::TestParamInfo<NameCase>& info) {
        std::string name;
        // std::isalnum is undefined for negative values, which a plain char can hold, hence the
        // cast.
        for (char c : std::string(info.param.label)) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return name;
    });

struct ClashCase {
    std::string name;
    // 1 adds nothing to the name; 2 and 3 are appended after the stamp.
    int counter;
    std::string expected;
};

// The split is at the last dot, so archive.tar.gz has the base archive.tar. A last dot at the very
// start does not split, which leaves .env whole, while ".." splits at its second dot into "." and
// an empty extension.
TEST(TimestampedFileName, PutsTheStampBetweenBaseAndExtension) {
    const std::int64_t stamp = 1785400000123;
    const std::vector<ClashCase> cases = {
        {"report.pdf", 1, "report_1785400000123.pdf"},
        {"archive.tar.gz", 1, "archive.tar_1785400000123.gz"},
        {".env", 1, ".env_1785400000123"},
        {"README", 1, "README_1785400000123"},
        {"a.", 1, "a_1785400000123."},
        {"..", 1, "._1785400000123."},
        {"report.pdf", 2, "report_1785400000123_2.pdf"},
        {".env", 3, ".env_1785400000123_3"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(timestampedFileName(c.name, stamp, c.counter), c.expected) << c.name << " #" << c.counter;
    }
}

TEST(DownloadNameSequence, TriesTheNameThenOneStampThenCounters) {
    int clockReads = 0;
    // Each read gives a new value, 1001 and then 1002, so a sequence that read the clock again
    // would show a different stamp in its later names.
    DownloadNameSequence names("report.pdf", false, [&] {
        ++clockReads;
        return std::int64_t{1000 + clockReads};
    });
    EXPECT_EQ(names.next(), "report.pdf");
    EXPECT_EQ(clockReads, 0);
    EXPECT_EQ(names.next(), "report_1001.pdf");
    EXPECT_EQ(names.next(), "report_1001_2.pdf");
    EXPECT_EQ(names.next(), "report_1001_3.pdf");
    EXPECT_EQ(clockReads, 1);
}

// With true the plain name is skipped: the first candidate already has the stamp, and the counter
// still starts at 2 on the next one.
TEST(DownloadNameSequence, StartsWithTheStampWhenTheNameWasTaken) {
    DownloadNameSequence names("README", true, [] { return std::int64_t{7}; });
    EXPECT_EQ(names.next(), "README_7");
    EXPECT_EQ(names.next(), "README_7_2");
}

struct DeviceCase {
    std::string name;
    std::string onWindows;
};

// Only the part before the first dot counts, in either case and without a space at its end:
// "aux.tar.gz" and "CON .txt" are reserved, "my.con" is not. COM and LPT need exactly one digit
// after them, and the superscripts one to three pass as digits while superscript four does not.
TEST(AvoidDeviceName, PrefixesDeviceNamesWhereTheyAreReserved) {
    const std::vector<DeviceCase> cases = {
        {"CON", "_CON"},
        {"con", "_con"},
        {"Prn.txt", "_Prn.txt"},
        {"aux.tar.gz", "_aux.tar.gz"},
        {"NUL", "_NUL"},
        {"COM1", "_COM1"},
        {"com9.log", "_com9.log"},
        {"LPT1", "_LPT1"},
        {"lpt9", "_lpt9"},
        {"CON .txt", "_CON .txt"},
        {"conin$", "_conin$"},
        {"COM\xC2\xB9.txt", "_COM\xC2\xB9.txt"},
        {"COM0", "_COM0"},
        {"lpt0.txt", "_lpt0.txt"},
        {"LPT\xC2\xB3", "_LPT\xC2\xB3"},
        {"COM\xC2\xB2.log", "_COM\xC2\xB2.log"},
        {"COM\xE2\x81\xB4", "COM\xE2\x81\xB4"},
        {"COM10", "COM10"},
        {"LPT", "LPT"},
        {"CONSOLE.txt", "CONSOLE.txt"},
        {"xcon", "xcon"},
        {"my.con", "my.con"},
        {".con", ".con"},
        {"report.pdf", "report.pdf"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(avoidDeviceName(c.name, true), c.onWindows) << c.name;
        EXPECT_EQ(avoidDeviceName(c.name, false), c.name) << c.name;
    }
}

}  // namespace
}  // namespace veltrin::app::internal
