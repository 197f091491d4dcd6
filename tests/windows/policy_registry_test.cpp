// The administrator's policy as the Windows edition reads it: values of real registry keys
// (HKLM over HKCU, under Software\Policies\Veltrin Delivery), of each type a policy takes.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "policy.h"

using namespace veltrin::app::internal;

namespace {

constexpr const wchar_t* kKey = L"Software\\Policies\\Veltrin Delivery";

class PolicyRegistry : public ::testing::Test {
protected:
    // Clearing beforehand as well keeps values left by an interrupted run out of the first test.
    void SetUp() override { TearDown(); }
    void TearDown() override {
        // Both keys go with everything below them, including any policy the machine already had.
        // The results are ignored because a missing key is the usual case.
        RegDeleteTreeW(HKEY_CURRENT_USER, kKey);
        RegDeleteTreeW(HKEY_LOCAL_MACHINE, kKey);
    }
    static void set(HKEY root, const wchar_t* name, DWORD type, const void* data, DWORD size) {
        HKEY key = nullptr;
        // Opens the key if it exists, so several values can be set in turn. Writing under HKLM
        // needs administrator rights. A failed assertion leaves only this helper, and the test
        // goes on.
        ASSERT_EQ(RegCreateKeyExW(root, kKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr), ERROR_SUCCESS);
        ASSERT_EQ(RegSetValueExW(key, name, 0, type, static_cast<const BYTE*>(data), size), ERROR_SUCCESS);
        RegCloseKey(key);
    }
    static void text(HKEY root, const wchar_t* name, const std::wstring& value) {
        set(root, name, REG_SZ, value.c_str(), static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    }
};

TEST_F(PolicyRegistry, NoKeysMeanNoPolicy) {
    PolicyReading reading = readMachinePolicy();
    EXPECT_FALSE(reading.error);
    EXPECT_FALSE(reading.policy.homeUrl);
    EXPECT_TRUE(reading.policy.sources.empty());
}

TEST_F(PolicyRegistry, EachValueTypeIsReadAndTheMachinesKeyWins) {
    text(HKEY_CURRENT_USER, L"HomeUrl", L"https://user.example.com/");
    text(HKEY_CURRENT_USER, L"DefaultZoom", L"1.5");
    // Each string ends in a null and the list in one more, which the literal's own terminator
    // supplies; sizeof counts them all.
    const wchar_t origins[] = L"https://reports.example.com\0http://127.0.0.1:8080\0";
    set(HKEY_CURRENT_USER, L"TrustedOrigins", REG_MULTI_SZ, origins, sizeof origins);
    const DWORD on = 1;
    set(HKEY_LOCAL_MACHINE, L"DevToolsEnabled", REG_DWORD, &on, sizeof on);
    // HomeUrl is now under both roots and DefaultZoom only under the user's, so the sources
    // checked below show that precedence is decided value by value.
    text(HKEY_LOCAL_MACHINE, L"HomeUrl", L"https://erp.example.com/start");
    text(HKEY_LOCAL_MACHINE, L"AllowedSchemes", L"mailto;tel");

    PolicyReading reading = readMachinePolicy();
    ASSERT_FALSE(reading.error) << *reading.error;
    const Policy& policy = reading.policy;
    EXPECT_EQ(policy.homeUrl, "https://erp.example.com/start");
    EXPECT_EQ(policy.sources.at("HomeUrl"), "HKLM\\Software\\Policies\\Veltrin Delivery");
    // The zoom was written as text, so this also covers its conversion to a number.
    EXPECT_EQ(policy.defaultZoom, 1.5);
    EXPECT_EQ(policy.sources.at("DefaultZoom"), "HKCU\\Software\\Policies\\Veltrin Delivery");
    EXPECT_EQ(policy.trustedOrigins,
              (std::vector<std::string>{"https://reports.example.com", "http://127.0.0.1:8080"}));
    EXPECT_EQ(policy.devToolsEnabled, true);
    // The semicolon in the registry value comes out as a space.
    EXPECT_EQ(policy.allowedSchemes, "mailto tel");
}

TEST_F(PolicyRegistry, AnUnusableValueIsAnErrorNotAFallback) {
    text(HKEY_LOCAL_MACHINE, L"HomeUrl", L"ftp://files.example.com/erp");
    // A usable value in the user's key, which must not be taken in place of the machine's bad one.
    text(HKEY_CURRENT_USER, L"HomeUrl", L"https://user.example.com/");
    PolicyReading reading = readMachinePolicy();
    ASSERT_TRUE(reading.error);
    EXPECT_EQ(
        *reading.error,
        "The administrator's policy sets HomeUrl to \"ftp://files.example.com/erp\", which is not a web address.");
}

}  // namespace
