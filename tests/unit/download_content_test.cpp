/*
 * Follows a download message from its JSON fields to a file name and bytes, and a failure to the
 * text that describes it. Fields that are not text take their text form first, the name then goes
 * through the rules of a platform, and the content is either taken byte for byte or decoded as
 * strict Base64. Most tests are tables whose label or input is printed on a mismatch.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <system_error>
#include <vector>

#include "base64.h"
#include "download_receiver.h"
#include "file_system_error.h"

namespace veltrin::app::internal {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Converts each char to an unsigned byte, so "\xC3" becomes 0xC3 whether or not char is signed.
Bytes bytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

TEST(EntryText, GivesTheTextFormOfEachKindOfValue) {
    // Null gives no text at all, which differs from the empty text. A string comes back without
    // quotes, while one inside an array keeps them. The large number is the maximum of 64 unsigned
    // bits: it fits neither a signed 64-bit integer nor a double exactly, so every digit has to
    // survive.
    const std::vector<std::pair<Json, std::optional<std::string>>> cases = {
        {"report.pdf", "report.pdf"},
        {"", ""},
        {42, "42"},
        {-7, "-7"},
        {Json(std::uint64_t{18446744073709551615u}), "18446744073709551615"},
        {true, "true"},
        {false, "false"},
        {nullptr, std::nullopt},
        {1.5, "1.5"},
        {Json::array({1, "a"}), "[1,\"a\"]"},
        {Json::object({{"a", 1}}), "{\"a\":1}"},
    };
    for (const auto& [value, expected] : cases) {
        EXPECT_EQ(entryText(value), expected) << value.dump();
    }
}

TEST(DownloadFileName, UsesTheTextFormOrTheDefault) {
    const NameRules posix = NameRules::posix(), windows = NameRules::win32();
    struct Case {
        Json message;
        // A reference, so the rules must outlive the table; the failure message also tells the two
        // sets apart by address.
        const NameRules& rules;
        std::string expected;
    };
    // A null name and a missing one both give the default. In "  ../a.txt " the outer spaces go,
    // and the first dot and the slash each become an underscore, giving "_._a.txt". NUL is a
    // reserved device name on Windows even with an extension, so only the Windows rules put an
    // underscore before it, and they also drop the trailing dots and spaces.
    const std::vector<Case> cases = {
        {{{"fileName", 42}}, posix, "42"},
        {{{"fileName", nullptr}}, posix, "download.bin"},
        {Json::object(), posix, "download.bin"},
        {{{"fileName", "  ../a.txt "}}, posix, "_._a.txt"},
        {{{"fileName", "nul.txt"}}, windows, "_nul.txt"},
        {{{"fileName", "nul.txt"}}, posix, "nul.txt"},
        {{{"fileName", "nul.txt. . "}}, windows, "_nul.txt"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(downloadFileName(c.message, c.rules), c.expected)
            << c.message.dump() << (&c.rules == &windows ? " (Windows rules)" : " (POSIX rules)");
    }
}

struct DecodeCase {
    const char* label;
    Json message;
    Bytes expected;
};

TEST(DecodeDownloadBytes, ChoosesBase64OnlyForTheExactEncodingText) {
    // The encoding must be the text "base64" in lower case; another spelling or a boolean leaves
    // the content as it is. Missing or null content gives no bytes. The number 1234 first becomes
    // the text "1234", whose four characters stand for 53, 54, 55 and 56; those 24 bits regroup
    // into D7 6D F8.
    const std::vector<DecodeCase> cases = {
        {"utf8 text", {{"content", "\xC3\xA9"}, {"encoding", "utf8"}}, {0xC3, 0xA9}},
        {"no encoding", {{"content", "abc"}}, bytesOf("abc")},
        {"base64", {{"content", "QUJD"}, {"encoding", "base64"}}, bytesOf("ABC")},
        {"BASE64 is not Base64", {{"content", "QUJD"}, {"encoding", "BASE64"}}, bytesOf("QUJD")},
        {"Base64 is not Base64", {{"content", "QUJD"}, {"encoding", "Base64"}}, bytesOf("QUJD")},
        {"other encoding", {{"content", "QUJD"}, {"encoding", "latin1"}}, bytesOf("QUJD")},
        {"encoding that is no text", {{"content", "QUJD"}, {"encoding", true}}, bytesOf("QUJD")},
        {"missing content", {{"encoding", "utf8"}}, {}},
        {"missing content, base64", {{"encoding", "base64"}}, {}},
        {"null content", {{"content", nullptr}}, {}},
        {"number content", {{"content", 42}}, bytesOf("42")},
        {"boolean content", {{"content", false}}, bytesOf("false")},
        {"number content as base64", {{"content", 1234}, {"encoding", "base64"}}, {0xD7, 0x6D, 0xF8}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(_decodeDownloadBytes(c.message), c.expected) << c.label;
    }
}

TEST(DecodeDownloadBytes, RefusesMalformedBase64) {
    // A single line break after a valid group is enough to refuse the whole content; it is not
    // skipped, and no partial result comes back.
    EXPECT_THROW(_decodeDownloadBytes(Json{{"content", "QUJD\n"}, {"encoding", "base64"}}), Base64FormatError);
}

TEST(DecodeBase64, DecodesTheStandardVectors) {
    // RFC 4648, section 10, plus both characters beyond the letters and digits.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", ""},
        {"Zg==", "f"},
        {"Zm8=", "fo"},
        {"Zm9v", "foo"},
        {"Zm9vYg==", "foob"},
        {"Zm9vYmE=", "fooba"},
        {"Zm9vYmFy", "foobar"},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(decodeBase64(text), bytesOf(expected)) << text;
    }
    // Plus is 62 and slash is 63, so the bits are 111110 111111 111110 111111, which regroup into
    // FB FF BF.
    EXPECT_EQ(decodeBase64("+/+/"), (Bytes{0xFB, 0xFF, 0xBF}));
    // Zero bytes inside the data and at its start must be kept, here with a last group that holds
    // one byte.
    EXPECT_EQ(decodeBase64("AP8A/w=="), (Bytes{0x00, 0xFF, 0x00, 0xFF}));
}

struct RejectCase {
    const char* label;
    std::string text;
    std::string reason;  // a piece of the error text that names the fault
};

TEST(DecodeBase64, RejectsAnythingButStrictPaddedBase64) {
    // Positions count bytes from 0. A foreign character is named even where the length is wrong
    // too: "Zm9v\r\n" has six characters, yet the error points at the CR. Two padding characters
    // are the most a group can hold. The NUL case passes its length of 4, since a plain literal
    // would end at the NUL and leave "Zm".
    const std::vector<RejectCase> cases = {
        {"line break", "Zm9v\nYmFy", "U+000A at position 4"},
        {"CR LF at the end", "Zm9v\r\n", "U+000D at position 4"},
        {"space", "Zm9v YmFy", "U+0020"},
        {"tab", "\tZm9v", "U+0009 at position 0"},
        {"missing padding", "Zg", "not a multiple of 4"},
        {"half padding", "Zg=", "not a multiple of 4"},
        {"five characters", "Zm9vY", "not a multiple of 4"},
        {"padding in the middle", "Zg==Zg==", "position 2 is not at the end"},
        {"padding before data", "=Zm9", "position 0 is not at the end"},
        {"three padding characters", "Z===", "more than a group can hold"},
        {"padding only", "====", "more than a group can hold"},
        {"URL-safe minus", "Zm-v", "'-' at position 2"},
        {"URL-safe underscore", "Zm_v", "'_' at position 2"},
        {"other punctuation", "Zm9v.g==", "'.' at position 4"},
        {"non-ASCII", "Z\xC3\xA9=", "byte 0xC3 at position 1"},
        {"NUL byte", std::string("Zm\0v", 4), "U+0000 at position 2"},
    };
    for (const auto& c : cases) {
        // Caught by hand because the text of the error is checked as well as its type.
        try {
            decodeBase64(c.text);
            ADD_FAILURE() << c.label << ": accepted";
        } catch (const Base64FormatError& error) {
            EXPECT_NE(std::string(error.what()).find(c.reason), std::string::npos) << c.label << ": " << error.what();
            EXPECT_EQ(std::string(error.what()).rfind("Invalid Base64 content: ", 0), 0u) << error.what();
        }
    }
}

TEST(DescribeDownloadFailure, GivesReadableTextForEveryKindOfFailure) {
    // Compared whole, so an empty path must leave no trace in the text.
    EXPECT_EQ(
        describeDownloadFailure(std::make_exception_ptr(FileSystemError("Windows user profile was not found.", ""))),
        "Windows user profile was not found.");

    const std::error_code notADirectory = std::make_error_code(std::errc::not_a_directory);
    const std::string withPath = describeDownloadFailure(std::make_exception_ptr(
        FileSystemError("Cannot create the Downloads folder", "/home/ana/Downloads", notADirectory)));
    EXPECT_NE(withPath.find("Cannot create the Downloads folder"), std::string::npos) << withPath;
    EXPECT_NE(withPath.find("/home/ana/Downloads"), std::string::npos) << withPath;
    // The wording of a system error differs between platforms, so the expected piece is taken from
    // the code itself.
    EXPECT_NE(withPath.find(notADirectory.message()), std::string::npos) << withPath;

    std::exception_ptr parseFailure;
    // A real parse supplies the exception, so the description is tested on the JSON library's own
    // type and wording.
    try {
        const Json parsed = Json::parse("hello");
        ADD_FAILURE() << "parsed: " << parsed.dump();
    } catch (...) {
        parseFailure = std::current_exception();
    }
    // Stays null if the parse did not throw; stopping here keeps the checks below from describing
    // no failure at all.
    ASSERT_TRUE(parseFailure);
    const std::string json = describeDownloadFailure(parseFailure);
    EXPECT_EQ(json.rfind("The message is not valid JSON: ", 0), 0u) << json;
    // The library opens its messages with a bracketed tag; the description leaves that out but
    // keeps the line and column.
    EXPECT_EQ(json.find("[json.exception"), std::string::npos) << json;
    EXPECT_NE(json.find("line 1, column"), std::string::npos) << json;

    EXPECT_EQ(describeDownloadFailure(std::make_exception_ptr(Base64FormatError("Invalid Base64 content: x"))),
              "Invalid Base64 content: x");
    EXPECT_EQ(describeDownloadFailure(std::make_exception_ptr(std::runtime_error("disk on fire"))), "disk on fire");
    // An int can be thrown but has no what(), so only the general text is left.
    EXPECT_EQ(describeDownloadFailure(std::make_exception_ptr(17)), "Unknown error");
    // Rethrowing a null exception_ptr is undefined behaviour, so this input needs an answer
    // without a rethrow.
    EXPECT_EQ(describeDownloadFailure(nullptr), "Unknown error");
}

}  // namespace
}  // namespace veltrin::app::internal
