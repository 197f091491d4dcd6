// The administrator's policy: what each source's values give, which values are refused and in
// which words, which files are trusted, and how the machine's and the user's keys combine.
#include <gtest/gtest.h>

#include "policy.h"

using namespace veltrin;
using namespace veltrin::app::internal;

namespace {

// Checks how an administrator's policy is read, layered and applied. readPolicy turns JSON values
// into a PolicyReading, which holds the policy, the source of each key, the unknown keys and, for
// an unusable value, an error. layerPolicies combines two such readings and carries an error
// through. expandFolder and unsafePolicyFile are tested on their own: the first resolves a folder
// pattern, the second judges a file by its owner, group and mode.
constexpr const char* kSource = "/etc/veltrin-delivery/policy.json";

TEST(PolicyValues, UsableValuesAreTakenWithTheirSource) {
    PolicyReading reading = readPolicy(Json::parse(R"({
        "HomeUrl": "https://erp-test.example.com/start",
        "TrustedOrigins": ["https://Reports.example.com:443/", "http://127.0.0.1:8080"],
        "AllowedSchemes": "mailto: TEL;sip",
        "DownloadDirectory": "${home}/ERP exports",
        "DevToolsEnabled": 1,
        "DefaultZoom": "1.25",
        "Colour": "teal"
    })"),
                                       kSource);
    // The message is evaluated only when the assertion fails, which is when error holds a value,
    // so the dereference is valid there.
    ASSERT_FALSE(reading.error) << *reading.error;
    const Policy& policy = reading.policy;
    EXPECT_EQ(policy.homeUrl, "https://erp-test.example.com/start");
    // Origins are stored in one normal form: the host in lower case, the default port 443 and the
    // closing slash dropped. Port 8080 is not the default for http and stays.
    EXPECT_EQ(policy.trustedOrigins,
              (std::vector<std::string>{"https://reports.example.com", "http://127.0.0.1:8080"}));
    // Spaces and semicolons both separate schemes, a closing colon is dropped and letters are
    // lowered, so "mailto: TEL;sip" is stored as "mailto tel sip".
    EXPECT_EQ(policy.allowedSchemes, "mailto tel sip");
    // The variable is kept as written here; expandFolder is what replaces it.
    EXPECT_EQ(policy.downloadDirectory, "${home}/ERP exports");
    // The number 1 is accepted for true and the text "1.25" for a number, so a source need not
    // supply the exact JSON type.
    EXPECT_EQ(policy.devToolsEnabled, true);
    EXPECT_EQ(policy.defaultZoom, 1.25);
    EXPECT_EQ(policy.sources.at("HomeUrl"), kSource);
    EXPECT_EQ(policy.sources.count("Colour"), 0u);
    // Unknown keys are told, and change nothing.
    EXPECT_EQ(reading.unknownKeys, std::vector<std::string>{"Colour"});
}

TEST(PolicyValues, AnUnusableValueIsRefusedInWordsThatNameIt) {
    // The ~ delimiter is needed because some texts contain a bracket followed by a quote, as in
    // alert(1)", which would end a plain raw string. For a list, the message quotes the offending
    // entry alone; for a value of the wrong shape it quotes the whole value.
    const struct {
        const char* values;
        const char* error;
    } cases[] = {
        {R"~({"HomeUrl": "ftp://files.example.com/erp"})~",
         R"~(The administrator's policy sets HomeUrl to "ftp://files.example.com/erp", which is not a web address.)~"},
        {R"~({"HomeUrl": "javascript:alert(1)"})~",
         R"~(The administrator's policy sets HomeUrl to "javascript:alert(1)", which is not a web address.)~"},
        {R"~({"HomeUrl": 7})~", R"~(The administrator's policy sets HomeUrl to "7", which is not a web address.)~"},
        {R"~({"TrustedOrigins": ["https://erp.example.com", "https://erp.example.com/orders"]})~",
         R"~(The administrator's policy sets TrustedOrigins to "https://erp.example.com/orders", which is not an origin.)~"},
        {R"~({"TrustedOrigins": ["*"]})~",
         R"~(The administrator's policy sets TrustedOrigins to "*", which is not an origin.)~"},
        {R"~({"TrustedOrigins": {"a": 1}})~",
         R"~(The administrator's policy sets TrustedOrigins to "{"a":1}", which is not a list of origins.)~"},
        {R"~({"AllowedSchemes": ["mailto", "file"]})~",
         R"~(The administrator's policy sets AllowedSchemes to "file", which is not a scheme of other programs.)~"},
        {R"~({"AllowedSchemes": ["ms-settings", "javascript"]})~",
         R"~(The administrator's policy sets AllowedSchemes to "javascript", which is not a scheme of other programs.)~"},
        {R"~({"DownloadDirectory": ""})~",
         R"~(The administrator's policy sets DownloadDirectory to "", which is not a folder.)~"},
        {R"~({"DevToolsEnabled": "yes"})~",
         R"~(The administrator's policy sets DevToolsEnabled to "yes", which is not true or false.)~"},
        {R"~({"DefaultZoom": 9})~",
         R"~(The administrator's policy sets DefaultZoom to "9", which is not a zoom from 0.5 to 3.)~"},
        {R"~({"DefaultZoom": "1,25"})~",
         R"~(The administrator's policy sets DefaultZoom to "1,25", which is not a zoom from 0.5 to 3.)~"},
        {R"~(["HomeUrl"])~",
         "The administrator's policy (/etc/veltrin-delivery/policy.json) is not a set of named values."},
    };
    for (const auto& c : cases) {
        PolicyReading reading = readPolicy(Json::parse(c.values), kSource);
        // ASSERT rather than EXPECT, since the next check dereferences the error.
        ASSERT_TRUE(reading.error) << c.values;
        EXPECT_EQ(*reading.error, c.error);
        // Nothing of a refused key stands in for it.
        EXPECT_FALSE(reading.policy.homeUrl && std::string(c.values).find("HomeUrl") != std::string::npos);
    }
}

TEST(PolicyValues, TheMachinesKeyWinsOverTheUsers) {
    PolicyReading user = readPolicy(Json::parse(R"({"HomeUrl": "https://user.example.com/", "DefaultZoom": 1.5})"),
                                    "HKCU\\Software\\Policies\\Veltrin Delivery");
    PolicyReading machine = readPolicy(Json::parse(R"({"HomeUrl": "https://erp.example.com/"})"),
                                       "HKLM\\Software\\Policies\\Veltrin Delivery");
    // The later argument wins, key by key. HomeUrl is set in both and comes from the machine;
    // DefaultZoom is set by the user alone and survives as 1.5, and each key's source follows its
    // value.
    PolicyReading merged = layerPolicies(user, machine);
    EXPECT_EQ(merged.policy.homeUrl, "https://erp.example.com/");
    EXPECT_EQ(merged.policy.sources.at("HomeUrl"), "HKLM\\Software\\Policies\\Veltrin Delivery");
    EXPECT_EQ(merged.policy.defaultZoom, 1.5);
    EXPECT_EQ(merged.policy.sources.at("DefaultZoom"), "HKCU\\Software\\Policies\\Veltrin Delivery");
    // An unusable value in either stops everything.
    PolicyReading broken = readPolicy(Json::parse(R"({"HomeUrl": "ftp://x"})"), "HKCU");
    // The machine's valid HomeUrl would have replaced the broken one, yet the error still stands:
    // a bad value is not hidden by being overridden.
    EXPECT_TRUE(layerPolicies(broken, machine).error);
    EXPECT_TRUE(layerPolicies(machine, broken).error);
}

TEST(PolicyFolders, VariablesAreTheUsersFoldersAndTheResultIsAbsolute) {
    const std::map<std::string, std::string> folders{{"home", "/home/ana"}, {"downloads", "/home/ana/Downloads"}};
    const struct {
        const char* pattern;
        std::optional<std::string> folder;
    } cases[] = {
        {"${home}/ERP exports", "/home/ana/ERP exports"},
        {"${downloads}/ERP", "/home/ana/Downloads/ERP"},
        {"/srv/exports", "/srv/exports"},
        {"D:\\Exports", "D:\\Exports"},
        {"\\\\filer\\exports", "\\\\filer\\exports"},
        {"${documents}/ERP", std::nullopt},  // a variable this version does not know
        {"${home", std::nullopt},
        {"exports", std::nullopt},
        {"${home}/../bob", std::nullopt},
    };
    // Drive and network paths count as absolute on whatever platform the test runs. Patterns that
    // are relative, leave a variable unclosed or climb with ".." give no folder; "${home}/../bob"
    // would otherwise lead from /home/ana into /home/bob.
    for (const auto& c : cases) EXPECT_EQ(expandFolder(c.pattern, folders), c.folder) << c.pattern;
}

TEST(PolicyFiles, OnlyTheAdministratorMayBeAbleToChangeThem) {
    // Modes are octal with the file type in front: 0100664 is a regular file that owner and group
    // may write. That is accepted for group 0 and refused for group 50. Write access for others is
    // refused even when root owns the file, and an owner of 1000 is refused even at 0600.
    const struct {
        unsigned owner, group, mode;
        bool trusted;
    } cases[] = {
        {0, 0, 0100644, true},     {0, 0, 0100664, true},  // root's group is the administrator's
        {0, 50, 0100644, true},    {0, 50, 0100664, false},      {0, 0, 0100666, false},
        {1000, 0, 0100644, false}, {1000, 1000, 0100600, false},
    };
    // unsafePolicyFile returns a complaint, or nothing when the file may be used, hence the
    // negation.
    for (const auto& c : cases)
        EXPECT_EQ(!unsafePolicyFile(kSource, c.owner, c.group, c.mode, 0).has_value(), c.trusted)
            << c.owner << " " << c.group << " " << std::oct << c.mode;
    EXPECT_EQ(*unsafePolicyFile(kSource, 1000, 1000, 0100644, 0),
              "The administrator's policy /etc/veltrin-delivery/policy.json can be changed by users other than the "
              "administrator, so it is not used.");
}

}  // namespace
