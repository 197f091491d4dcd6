// Which pages may save, what a page's message leads to, and the names and marks files get.
#include <gtest/gtest.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base64.h"
#include "download_decision.h"
#include "download_file_names.h"
#include "download_file_store.h"
#include "uri.h"

namespace veltrin::app::internal {
namespace {

namespace fs = std::filesystem;

TEST(TrustedOrigins, TheHomeOriginAndTheListedOnesOnly) {
    const TrustedOrigins trusted("https://erp.example.com/app/start?x=1",
                                 "https://example.com, http://erp.example.com;https://erp.example.com:8443\n");
    struct Case {
        const char* origin;
        bool trusted;
    };
    const std::vector<Case> cases = {
        {"https://erp.example.com", true},
        {"https://ERP.example.com", true},
        {"https://erp.example.com:443", true},
        {"https://erp.example.com/", true},
        {"https://example.com", true},
        {"http://erp.example.com", true},
        {"https://erp.example.com:8443", true},
        {"http://example.com", false},
        {"https://www.example.com", false},
        {"https://erp.example.com.evil.test", false},
        {"https://evil.test/?https://erp.example.com", false},
        {"https://erp.example.com/path", false},
        {"https://erp.example.com:444", false},
        {"null", false},
        {"", false},
        {"erp.example.com", false},
    };
    for (const auto& c : cases) EXPECT_EQ(trusted.contains(c.origin), c.trusted) << c.origin;
    EXPECT_EQ(trusted.origins().size(), 4u);
}

TEST(TrustedOrigins, NothingButTheHomeWhenTheListIsEmptyAndAMisspeltEntryIsAnError) {
    const TrustedOrigins home("http://127.0.0.1:47811/", "");
    EXPECT_EQ(home.origins(), std::vector<std::string>{"http://127.0.0.1:47811"});
    EXPECT_TRUE(home.contains("http://127.0.0.1:47811"));
    EXPECT_FALSE(home.contains("http://localhost:47811"));
    EXPECT_THROW(TrustedOrigins("https://erp.example.com/", "example.com"), std::invalid_argument);
}

const TrustedOrigins& testOrigins() {
    static const TrustedOrigins origins("https://erp.example.com/", "");
    return origins;
}

TEST(DecidePageMessage, EveryKindOfMessageFromEveryKindOfPage) {
    using Action = PageMessageDecision::Action;
    const std::string home = "https://erp.example.com", foreign = "https://ads.example.net";
    const Json download{{"type", "download"}, {"fileName", "a.csv"}, {"content", "x"}};
    const Json failed{{"type", "downloadFailed"}, {"fileName", "a.csv"}, {"reason", "Load failed"}};
    struct Case {
        const char* label;
        Json data;
        std::string origin;
        Action action;
        std::string notice;
    };
    const std::vector<Case> cases = {
        {"download from home", download, home, Action::save, ""},
        {"download as JSON text", Json(download.dump()), home, Action::save, ""},
        {"download from elsewhere", download, foreign, Action::notify,
         "Download refused: https://ads.example.net is not a Veltrin Delivery page."},
        {"download from an opaque origin", download, "null", Action::notify,
         "Download refused: a page of no known origin is not a Veltrin Delivery page."},
        {"download from an engine's internal page", download, "webkit-pdfjs-viewer://pdfjs", Action::notify,
         "Download refused: a page of no known origin is not a Veltrin Delivery page."},
        {"page-side failure", failed, home, Action::notify, "Download failed: a.csv: Load failed"},
        {"page-side failure from elsewhere", failed, foreign, Action::notify,
         "Download refused: https://ads.example.net is not a Veltrin Delivery page."},
        {"failure without a reason", Json{{"type", "downloadFailed"}}, home, Action::notify,
         "Download failed: The page could not hand the file over."},
        {"failure naming an unsafe file", Json{{"type", "downloadFailed"}, {"fileName", "../x\xE2\x80\xAEtxt.exe"}},
         home, Action::notify, "Download failed: _._x_txt.exe: The page could not hand the file over."},
        {"failure with a multi-line reason", Json{{"type", "downloadFailed"}, {"reason", "one\ntwo\xE2\x80\x8Fthree"}},
         home, Action::notify, "Download failed: one twothree"},
        {"other type", Json{{"type", "Download"}}, home, Action::ignore, ""},
        {"no type", Json{{"fileName", "a"}}, home, Action::ignore, ""},
        {"type not text", Json{{"type", 1}}, home, Action::ignore, ""},
        {"a list", Json::array({1, 2}), home, Action::ignore, ""},
        {"JSON text of a text", Json("\"download\""), home, Action::ignore, ""},
        {"not JSON, from home", Json("hello"), home, Action::notify, ""},
        {"not JSON, from elsewhere", Json("hello"), foreign, Action::ignore, ""},
        {"null", Json(), home, Action::ignore, ""},
        // A download sent in pieces: a foreign page hears once, at its begin.
        {"begin of pieces from home", Json{{"type", "downloadBegin"}, {"id", "1"}}, home, Action::piece, ""},
        {"piece from home", Json{{"type", "downloadChunk"}, {"id", "1"}}, home, Action::piece, ""},
        {"end from home as JSON text", Json(R"({"type":"downloadEnd","id":"1"})"), home, Action::piece, ""},
        {"begin of pieces from elsewhere", Json{{"type", "downloadBegin"}, {"id", "1"}}, foreign, Action::notify,
         "Download refused: https://ads.example.net is not a Veltrin Delivery page."},
        {"piece from elsewhere", Json{{"type", "downloadChunk"}, {"id", "1"}}, foreign, Action::ignore, ""},
        {"abort from elsewhere", Json{{"type", "downloadAbort"}, {"id", "1"}}, foreign, Action::ignore, ""},
    };
    for (const auto& c : cases) {
        const PageMessageDecision decision = decidePageMessage(c.data, c.origin, testOrigins());
        EXPECT_EQ(decision.action, c.action) << c.label;
        if (!c.notice.empty()) {
            EXPECT_EQ(decision.notice, c.notice) << c.label;
        }
        if (c.action == Action::save) {
            EXPECT_EQ(decision.download, download) << c.label;
        }
    }
    const auto notJson = decidePageMessage(Json("hello"), home, testOrigins());
    EXPECT_EQ(notJson.notice.rfind("Download failed: The message is not valid JSON: ", 0), 0u) << notJson.notice;
}

TEST(DecidePageMessage, APageCannotFillTheNoticeWithItsText) {
    const Json failed{
        {"type", "downloadFailed"}, {"fileName", std::string(1000, 'f')}, {"reason", std::string(5000, 'r')}};
    const std::string notice = decidePageMessage(failed, "https://erp.example.com", testOrigins()).notice;
    EXPECT_LT(notice.size(), 500u);
    EXPECT_NE(notice.find("\xE2\x80\xA6"), std::string::npos) << "a cut text ends in an ellipsis";
}

// The web view's own downloads and the page bridge's messages answer to one rule: whatever
// origin showed the page, both are saved or both refused, with the same words.
TEST(DecideWebViewDownload, TheSameRuleAsForPageMessages) {
    using Action = PageMessageDecision::Action;
    const Json download{{"type", "download"}, {"fileName", "a.csv"}, {"content", "x"}};
    const char* origins[] = {"https://erp.example.com",
                             "https://ads.example.net",
                             "http://erp.example.com",
                             "https://erp.example.com.evil.example",
                             "",
                             "null"};
    for (const char* origin : origins) {
        const PageMessageDecision viaWebView = decideWebViewDownload(origin, testOrigins());
        const PageMessageDecision viaPage = decidePageMessage(download, origin, testOrigins());
        EXPECT_EQ(viaWebView.action, viaPage.action) << origin;
        EXPECT_EQ(viaWebView.notice, viaPage.notice) << origin;
    }
    EXPECT_EQ(decideWebViewDownload("https://erp.example.com", testOrigins()).action, Action::save);
    EXPECT_EQ(decideWebViewDownload("https://ads.example.net", testOrigins()).notice,
              "Download refused: https://ads.example.net is not a Veltrin Delivery page.");
}

struct ShownNameCase {
    const char* label;
    std::string name;
    std::string expected;
};

TEST(SafeFileName, InvisibleCharactersThatReorderTextBecomeUnderscores) {
    const std::vector<ShownNameCase> cases = {
        {"right-to-left override",
         "invoice\xE2\x80\xAE"
         "fdp.exe",
         "invoice_fdp.exe"},
        {"marks U+200E and U+200F",
         "a\xE2\x80\x8E"
         "b\xE2\x80\x8F.txt",
         "a_b_.txt"},
        {"embeddings U+202A to U+202D", "\xE2\x80\xAA\xE2\x80\xAB\xE2\x80\xAC\xE2\x80\xAD.txt", "____.txt"},
        {"isolates U+2066 to U+2069", "x\xE2\x81\xA6\xE2\x81\xA7\xE2\x81\xA8\xE2\x81\xA9", "x____"},
        {"Arabic letter mark", "a\xD8\x9C.pdf", "a_.pdf"},
        // U+200D (zero width joiner) hides too; U+202F and U+2065 are neither.
        {"neighbours",
         "a\xE2\x80\x8D\xE2\x80\xAF"
         "b\xE2\x81\xA5",
         "a_\xE2\x80\xAF"
         "b\xE2\x81\xA5"},
        {"truncated sequence kept", "a\xE2\x80", "a\xE2\x80"},
        // A control character cannot hide inside a malformed sequence.
        {"tab after a stray lead byte",
         "a\xC3\x09"
         "b",
         "a\xC3_b"},
        {"override after a stray lead byte", "a\xE2\xE2\x80\xAE", "a\xE2_"},
    };
    for (const auto& c : cases) EXPECT_EQ(_safeFileName(c.name), c.expected) << c.label;
}

TEST(FitFileName, WindowsDropsTrailingDotsAndSpacesAndAvoidsDevices) {
    const std::vector<ShownNameCase> windows = {
        {"trailing dots and spaces", "report.pdf. . ", "report.pdf"},
        {"dots only", "..", "download.bin"},
        {"device after trimming", "CON.", "_CON"},
        {"zero device", "com0.txt", "_com0.txt"},
        {"superscript device", "LPT\xC2\xB9.log", "_LPT\xC2\xB9.log"},
        {"leading dot kept", ".env", ".env"},
    };
    for (const auto& c : windows) EXPECT_EQ(fitFileName(c.name, NameRules::win32()), c.expected) << c.label;
    // On Linux those are ordinary names.
    EXPECT_EQ(fitFileName("report.pdf. ", NameRules::posix()), "report.pdf. ");
    EXPECT_EQ(fitFileName("CON", NameRules::posix()), "CON");
}

TEST(FitFileName, ALongNameIsCutBeforeItsExtensionOnACharacterBoundary) {
    // Linux counts bytes: "é" is two, and is never cut in half.
    std::string accented;
    for (int i = 0; i < 200; ++i) accented += "\xC3\xA9";
    const std::string posix = fitFileName(accented + ".pdf", NameRules::posix());
    EXPECT_EQ(posix, accented.substr(0, 250) + ".pdf");
    EXPECT_EQ(posix.size(), 254u);
    // Windows counts UTF-16 units: "é" is one (so 204 fit), a character beyond the BMP two.
    EXPECT_EQ(fitFileName(accented + ".pdf", NameRules::win32()), accented + ".pdf");
    std::string emoji;
    for (int i = 0; i < 200; ++i) emoji += "\xF0\x9F\x93\xA6";  // U+1F4E6
    const std::string wide = fitFileName(emoji + ".zip", NameRules::win32());
    EXPECT_EQ(nameLength(wide, NameRules::win32()), 254u);
    EXPECT_EQ(wide, emoji.substr(0, std::size_t{4} * 125) + ".zip");
    // An "extension" longer than half the limit is no extension: the name is cut at its end.
    const std::string odd = fitFileName("a." + std::string(300, 'x'), NameRules::posix());
    EXPECT_EQ(odd, "a." + std::string(253, 'x'));
    // Names that fit are untouched.
    EXPECT_EQ(fitFileName(std::string(251, 'n') + ".txt", NameRules::posix()), std::string(251, 'n') + ".txt");
}

TEST(TimestampedFileName, StaysWithinTheLimit) {
    const std::string name = std::string(251, 'n') + ".txt";
    const std::string stamped = timestampedFileName(name, 1785400000123, 2, NameRules::posix());
    EXPECT_EQ(stamped, std::string(235, 'n') + "_1785400000123_2.txt");
    EXPECT_EQ(stamped.size(), 255u);
    DownloadNameSequence names(
        name, true, [] { return std::int64_t{7}; }, NameRules::win32());
    EXPECT_EQ(names.next(), std::string(249, 'n') + "_7.txt");
}

TEST(Base64InChunks, HandsOutTheSameBytesInPiecesOfTheGivenSize) {
    const std::vector<std::string> texts = {"", "QQ==", "QUI=", "QUJD", "QUJDRA==", "AP8A/w==", "QUJDREVGR0g="};
    for (const std::string& text : texts) {
        for (std::size_t chunk : {1u, 3u, 4u, 6u, 1000u}) {
            std::vector<std::uint8_t> joined;
            std::size_t largest = 0;
            decodeBase64InChunks(
                text,
                [&](const std::uint8_t* bytes, std::size_t size) {
                    joined.insert(joined.end(), bytes, bytes + size);
                    largest = std::max(largest, size);
                },
                chunk);
            EXPECT_EQ(joined, decodeBase64(text)) << text << " in pieces of " << chunk;
            EXPECT_LE(largest, std::max<std::size_t>(chunk / 3 * 3, 3)) << text;
        }
    }
}

TEST(Base64InChunks, MalformedTextFailsWithTheSameErrorAsAWholeDecode) {
    for (const std::string text : {"QUJD\nQUJD", "QUJDQ", "QU=D", "QUJD====", "QUJD*UJD"}) {
        std::string whole, chunked;
        try {
            decodeBase64(text);
        } catch (const Base64FormatError& e) {
            whole = e.what();
        }
        try {
            decodeBase64InChunks(
                text, [](const std::uint8_t*, std::size_t) {}, 3);
        } catch (const Base64FormatError& e) {
            chunked = e.what();
        }
        EXPECT_FALSE(whole.empty()) << text;
        EXPECT_EQ(chunked, whole) << text;
    }
}

TEST(ParseUri, AHostWithStrayColonsBracketsOrSpacesIsNoAddress) {
    for (const char* text :
         {"http://[:11:x:", "http://[::1", "http://[zz]/", "http://a b/", "http://a\tb/", "http://x]:80/"}) {
        EXPECT_THROW(parseUri(text), std::invalid_argument) << text;
    }
    EXPECT_EQ(parseUri("https://erp.example.com:/x").origin(), "https://erp.example.com");
    EXPECT_EQ(parseUri("http://[::1]:8080/").origin(), "http://[::1]:8080");
}

TEST(AddressWithoutCredentials, TakesOutUserAndPasswordOnly) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"https://user:secret@erp.example.com/orders?id=1#x", "https://erp.example.com/orders?id=1#x"},
        {"https://user@erp.example.com", "https://erp.example.com"},
        {"https://erp.example.com/a@b", "https://erp.example.com/a@b"},
        {"http://127.0.0.1:47811/downloads.html", "http://127.0.0.1:47811/downloads.html"},
        {"blob:https://erp.example.com/1234", ""},
        {"not an address", ""},
    };
    for (const auto& [address, expected] : cases) EXPECT_EQ(addressWithoutCredentials(address), expected) << address;
}

TEST(ZoneIdentifier, MarksTheInternetZoneWithThePageAndTheSource) {
    EXPECT_EQ(zoneIdentifierText({"https://erp.example.com/export.csv", "https://erp.example.com/orders"}),
              "[ZoneTransfer]\r\nZoneId=3\r\nReferrerUrl=https://erp.example.com/orders\r\n"
              "HostUrl=https://erp.example.com/export.csv\r\n");
    EXPECT_EQ(zoneIdentifierText({"https://h/x\r\nZoneId=0", ""}),
              "[ZoneTransfer]\r\nZoneId=3\r\nHostUrl=https://h/x  ZoneId=0\r\n");
}

class TemporaryFolder : public testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "veltrin-safety-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
    }
    void TearDown() override { fs::remove_all(folder_); }
    void touch(const std::string& name, fs::file_time_type::duration age) {
        std::ofstream(folder_ / name) << "x";
        fs::last_write_time(folder_ / name, fs::file_time_type::clock::now() - age);
    }
    fs::path folder_;
};

TEST_F(TemporaryFolder, StaleTemporaryFilesOfOursGoAndNothingElse) {
    using namespace std::chrono_literals;
    touch(".veltrin-download-0123456789abcdef.part", 25h);  // ours, left by a crash
    touch(".veltrin-download-fedcba9876543210.part", 1h);   // ours, maybe still being written
    touch(".veltrin-download-report.part", 48h);            // a name of the user's
    touch(".veltrin-download-0123456789ABCDEF.part", 48h);  // not a name we make
    touch("report.pdf", 48h);
    fs::create_directories(folder_ / ".veltrin-download-aaaaaaaaaaaaaaaa.part");

    EXPECT_EQ(removeStaleTemporaryFiles(folder_.string(), 24h), 1);
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(folder_)) left.push_back(entry.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{
                        ".veltrin-download-0123456789ABCDEF.part", ".veltrin-download-aaaaaaaaaaaaaaaa.part",
                        ".veltrin-download-fedcba9876543210.part", ".veltrin-download-report.part", "report.pdf"}));
    EXPECT_EQ(removeStaleTemporaryFiles((folder_ / "missing").string(), 24h), 0);
}

std::string attribute(const fs::path& path, const char* name) {
    char value[512];
    const ssize_t n = ::getxattr(path.c_str(), name, value, sizeof value);
    return n < 0 ? std::string() : std::string(value, static_cast<std::size_t>(n));
}

TEST_F(TemporaryFolder, ASavedFileCarriesItsOriginWhereTheFileSystemKeepsIt) {
    const fs::path probe = folder_ / "probe";
    std::ofstream(probe) << "x";
    if (::setxattr(probe.c_str(), "user.probe", "1", 1, 0) != 0) GTEST_SKIP() << "no user attributes here";

    DownloadNameSequence names("orders.csv", false, [] { return std::int64_t{1}; });
    const std::string path = writeNewFile(folder_.string(), std::vector<std::uint8_t>{'a', ','}, names,
                                          {"https://erp.example.com/orders", "https://erp.example.com/orders"});
    EXPECT_EQ(attribute(path, "user.xdg.origin.url"), "https://erp.example.com/orders");
    EXPECT_EQ(attribute(path, "user.xdg.referrer.url"), "https://erp.example.com/orders");

    DownloadNameSequence plain("plain.txt", false, [] { return std::int64_t{1}; });
    const std::string unmarked = writeNewFile(folder_.string(), std::vector<std::uint8_t>{'x'}, plain);
    EXPECT_EQ(attribute(unmarked, "user.xdg.origin.url"), "");
}

}  // namespace
}  // namespace veltrin::app::internal
