// What the executable declares to Windows: manifest, application icon and version block.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "app_process.h"

namespace {

// Reads the built program as a file, without starting it. The manifest and icon tests go through
// module_, while the version test goes through the path.
class ExecutableResources : public testing::Test {
protected:
    void SetUp() override {
        // Loaded as data, the program's code is not run and its imports are not resolved; the
        // handle serves only to look up resources.
        module_ = LoadLibraryExW(program_.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
        ASSERT_NE(module_, nullptr);
    }
    void TearDown() override {
        if (module_) FreeLibrary(module_);
    }

    std::string resource(LPCWSTR name, LPCWSTR type) {
        HRSRC found = FindResourceW(module_, name, type);
        if (!found) return {};
        HGLOBAL loaded = LoadResource(module_, found);
        auto* data = static_cast<const char*>(LockResource(loaded));
        // Built with an explicit size because resources are binary and may contain nulls. The copy
        // stays valid after the module is freed; a resource that is not found gives an empty
        // string.
        return std::string(data, SizeofResource(module_, found));
    }

    std::wstring versionString(const std::vector<char>& block, const wchar_t* name) {
        std::wstring path = std::wstring(L"\\StringFileInfo\\040904e4\\") + name;
        wchar_t* value = nullptr;
        UINT length = 0;
        if (!VerQueryValueW(block.data(), path.c_str(), reinterpret_cast<void**>(&value), &length)) return L"<missing>";
        // The length counts the terminating null, which is dropped here. A length of 0 is kept
        // apart because subtracting from it would wrap around.
        return std::wstring(value, length ? length - 1 : 0);
    }

    std::wstring program_ = testBundle(L"product") + L"\\veltrin_delivery_app.exe";
    HMODULE module_ = nullptr;
};

TEST_F(ExecutableResources, ManifestAsksForNoElevationPerMonitorDpiAndWindows10) {
    const std::string manifest = resource(MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
    ASSERT_FALSE(manifest.empty());
    EXPECT_NE(manifest.find("level=\"asInvoker\" uiAccess=\"false\""), std::string::npos);
    EXPECT_NE(manifest.find(">PerMonitorV2</dpiAwareness>"), std::string::npos);
    EXPECT_NE(manifest.find("{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"), std::string::npos);
    // The web view's window subclassing comes from Common Controls 6.
    EXPECT_NE(manifest.find("name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\""), std::string::npos);
}

TEST_F(ExecutableResources, IconGroup101HoldsOne256PixelImageOf32Bits) {
    const std::string group = resource(MAKEINTRESOURCEW(101), MAKEINTRESOURCEW(14));  // RT_GROUP_ICON
    // A header of 6 bytes and one entry of 14. The check also covers the indexes below, which
    // reach byte 13.
    ASSERT_GE(group.size(), 6u + 14u);
    // Reads a little-endian 16-bit number: bytes 0x20 0x00 give 32. The casts to unsigned char
    // keep a byte of 0x80 or more from being sign-extended.
    auto word = [&](std::size_t at) {
        return static_cast<unsigned>(static_cast<unsigned char>(group[at])) |
               static_cast<unsigned>(static_cast<unsigned char>(group[at + 1])) << 8;
    };
    EXPECT_EQ(word(4), 1u);                              // one image
    // One byte cannot hold 256, so the format writes it as 0.
    EXPECT_EQ(static_cast<unsigned char>(group[6]), 0);  // width 256
    EXPECT_EQ(static_cast<unsigned char>(group[7]), 0);  // height 256
    // The entry starts at byte 6 and its bit count lies 6 bytes into it.
    EXPECT_EQ(word(6 + 6), 32u);                         // bits per pixel
    EXPECT_NE(LoadImageW(module_, MAKEINTRESOURCEW(101), IMAGE_ICON, 256, 256, 0), nullptr);
}

// The project's version (CMakeLists.txt), as the version block writes it.
TEST_F(ExecutableResources, VersionBlockIsTheProjectsWithTheProductStrings) {
    // Two 16-bit numbers packed into one: major 1 and minor 2 give 0x00010002.
    constexpr DWORD kMs = (VELTRIN_VERSION_MAJOR << 16) | VELTRIN_VERSION_MINOR;
    constexpr DWORD kLs = (VELTRIN_VERSION_PATCH << 16) | VELTRIN_VERSION_TWEAK;
    const std::wstring text = std::to_wstring(VELTRIN_VERSION_MAJOR) + L"." + std::to_wstring(VELTRIN_VERSION_MINOR) +
                              L"." + std::to_wstring(VELTRIN_VERSION_PATCH) + L"+" +
                              std::to_wstring(VELTRIN_VERSION_TWEAK);
    DWORD ignored = 0;
    DWORD size = GetFileVersionInfoSizeW(program_.c_str(), &ignored);
    ASSERT_GT(size, 0u);
    std::vector<char> block(size);
    ASSERT_TRUE(GetFileVersionInfoW(program_.c_str(), 0, size, block.data()));
    // The pointers obtained from here on point into block, so they are not freed and last only as
    // long as it does.
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    EXPECT_EQ(fixed->dwFileVersionMS, kMs);
    EXPECT_EQ(fixed->dwFileVersionLS, kLs);
    EXPECT_EQ(fixed->dwProductVersionMS, kMs);
    EXPECT_EQ(fixed->dwProductVersionLS, kLs);
    DWORD* translation = nullptr;
    ASSERT_TRUE(
        VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translation), &length));
    // The language is stored first and so lands in the low half of the little-endian value,
    // whereas the path in versionString writes the language first: 040904e4.
    EXPECT_EQ(*translation, 0x04E40409u);  // US English, code page 1252
    EXPECT_EQ(versionString(block, L"FileVersion"), text);
    EXPECT_EQ(versionString(block, L"ProductVersion"), text);
    EXPECT_EQ(versionString(block, L"FileDescription"), L"Veltrin Delivery");
    EXPECT_EQ(versionString(block, L"ProductName"), L"Veltrin Delivery");
    EXPECT_EQ(versionString(block, L"InternalName"), L"veltrin_delivery_app");
    EXPECT_EQ(versionString(block, L"OriginalFilename"), L"veltrin_delivery_app.exe");
}

}  // namespace
