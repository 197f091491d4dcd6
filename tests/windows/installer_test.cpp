// The Windows installer under Wine: the runtime check, then a silent install over an older
// version, the installed program starting, and a silent uninstall that leaves the user's data.
#include <gtest/gtest.h>
#include <windows.h>
// After windows.h:
#include <shlobj.h>
#include <shobjidl.h>

#include <optional>
#include <string>
#include <vector>

#include "app_process.h"
#include "windows_test_environment.h"

namespace {

constexpr const wchar_t* kUninstallKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Veltrin Delivery";
// WOW6432Node is spelled out because the key is opened in the 64-bit view, where the system
// doesn't redirect to it.
constexpr const wchar_t* kRuntimeKey =
    L"SOFTWARE\\WOW6432Node\\Microsoft\\EdgeUpdate\\Clients\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";
// Only a part of the notice, searched for as a substring, so the wording around it may change
// without breaking the test.
constexpr const wchar_t* kRuntimeText = L"needs the Microsoft Edge WebView2 Runtime";

// SHGFP_TYPE_CURRENT asks for the folder's present location, which can differ from its default
// one.
std::wstring folder(int csidl) {
    wchar_t path[MAX_PATH] = {};
    SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path);
    return path;
}

bool exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Gives nullopt when the key or value is missing, isn't a REG_SZ, or doesn't fit in 1024
// characters, so a missing value can be told from an empty one. RegGetValueW sees to it that the
// string is terminated.
std::optional<std::wstring> machineString(const wchar_t* key, const wchar_t* name) {
    wchar_t value[1024] = {};
    // The size is in bytes, not characters.
    DWORD size = sizeof(value);
    if (RegGetValueW(HKEY_LOCAL_MACHINE, key, name, RRF_RT_REG_SZ | RRF_SUBKEY_WOW6464KEY, nullptr, value, &size) !=
        ERROR_SUCCESS)
        return std::nullopt;
    return std::wstring(value);
}

// Works like machineString, but accepts only a REG_DWORD.
std::optional<DWORD> machineNumber(const wchar_t* key, const wchar_t* name) {
    DWORD value = 0;
    DWORD size = sizeof(value);
    if (RegGetValueW(HKEY_LOCAL_MACHINE, key, name, RRF_RT_REG_DWORD | RRF_SUBKEY_WOW6464KEY, nullptr, &value, &size) !=
        ERROR_SUCCESS)
        return std::nullopt;
    return value;
}

// A process started with a command line, handle owned.
class Process {
public:
    // The program path is quoted because it may contain spaces, as the one under Program Files
    // does. CreateProcessW may write into the command line, so it gets the buffer of a local
    // string. On failure info_ is zeroed, which is what started() and the destructor test for.
    explicit Process(const std::wstring& program, const std::wstring& arguments = L"") {
        std::wstring commandLine = L"\"" + program + L"\"" + (arguments.empty() ? L"" : L" " + arguments);
        STARTUPINFOW startup{};
        startup.cb = sizeof(startup);
        if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                            &info_))
            info_ = {};
    }
    // A process that is still running is ended here, which is how an installer left at its first
    // page goes away. The wait after TerminateProcess matters because termination finishes after
    // that call returns, and the process's files stay in use until then.
    ~Process() {
        if (!info_.hProcess) return;
        if (WaitForSingleObject(info_.hProcess, 0) == WAIT_TIMEOUT) {
            TerminateProcess(info_.hProcess, 99);
            WaitForSingleObject(info_.hProcess, 10000);
        }
        CloseHandle(info_.hThread);
        CloseHandle(info_.hProcess);
    }
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;
    bool started() const { return info_.hProcess != nullptr; }
    DWORD id() const { return info_.dwProcessId; }
    // Returns STILL_ACTIVE when the process never started or is still running at the limit, so a
    // comparison with 0 fails in both cases. The default limit is five minutes.
    DWORD exitCode(DWORD limitMs = 300000) const {
        if (!info_.hProcess) return STILL_ACTIVE;
        WaitForSingleObject(info_.hProcess, limitMs);
        DWORD code = STILL_ACTIVE;
        GetExitCodeProcess(info_.hProcess, &code);
        return code;
    }

private:
    PROCESS_INFORMATION info_{};
};

// All the text of a process's visible top-level windows and their controls.
std::wstring textOnScreen(DWORD process) {
    // EnumWindows passes its callback a single LPARAM, so the process id to match and the text
    // gathered so far travel together in this struct.
    struct Collect {
        DWORD process;
        std::wstring text;
    } collect{process, {}};
    EnumWindows(
        [](HWND hwnd, LPARAM data) -> BOOL {
            auto* c = reinterpret_cast<Collect*>(data);
            DWORD owner = 0;
            GetWindowThreadProcessId(hwnd, &owner);
            // Returning TRUE for a window that doesn't match skips it and carries on, since FALSE
            // would stop the enumeration.
            if (owner != c->process || !IsWindowVisible(hwnd)) return TRUE;
            // Captures nothing, so it can be called directly for the top-level window and also be
            // passed to EnumChildWindows. Its LPARAM is the text itself, not the Collect. The
            // newline keeps the texts of two controls from joining into a false match.
            auto append = [](HWND w, LPARAM d) -> BOOL {
                wchar_t text[1024] = {};
                GetWindowTextW(w, text, 1024);
                reinterpret_cast<std::wstring*>(d)->append(text).append(L"\n");
                return TRUE;
            };
            append(hwnd, reinterpret_cast<LPARAM>(&c->text));
            // EnumChildWindows also reaches children of children, so controls nested in a dialog
            // page are covered.
            EnumChildWindows(hwnd, append, reinterpret_cast<LPARAM>(&c->text));
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&collect));
    return collect.text;
}

// The path a shortcut points to.
std::wstring shortcutTarget(const std::wstring& link) {
    // Stays empty unless each step below succeeds, so a missing or unreadable shortcut fails the
    // comparison with the expected path.
    std::wstring target;
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    IShellLinkW* shell = nullptr;
    if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                   reinterpret_cast<void**>(&shell)))) {
        IPersistFile* file = nullptr;
        // One COM object is used through two interfaces: IPersistFile loads the .lnk file and
        // IShellLinkW then gives the path. Both are released before CoUninitialize.
        if (SUCCEEDED(shell->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
            wchar_t path[MAX_PATH] = {};
            if (SUCCEEDED(file->Load(link.c_str(), STGM_READ)) &&
                SUCCEEDED(shell->GetPath(path, MAX_PATH, nullptr, SLGP_RAWPATH)))
                target = path;
            file->Release();
        }
        shell->Release();
    }
    CoUninitialize();
    return target;
}

// The bytes of the largest image in a module's first icon group.
std::string largestIcon(const std::wstring& module) {
    // Loaded as data only, so none of the module's code runs and its imports aren't loaded. That
    // lets the installer and the uninstaller be read like the application.
    HMODULE data = LoadLibraryExW(module.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    if (!data) return {};
    std::string bytes;
    LPWSTR group = nullptr;
    // The callback keeps the first group's name and returns FALSE to stop there.
    // EnumResourceNamesW then reports failure, so the result is judged by whether group was set.
    EnumResourceNamesW(
        data, RT_GROUP_ICON,
        [](HMODULE, LPCWSTR, LPWSTR name, LONG_PTR found) -> BOOL {
            *reinterpret_cast<LPWSTR*>(found) = name;
            return FALSE;
        },
        reinterpret_cast<LONG_PTR>(&group));
    HRSRC groupResource = group ? FindResourceW(data, group, RT_GROUP_ICON) : nullptr;
    if (groupResource) {
        auto* dir = static_cast<const BYTE*>(LockResource(LoadResource(data, groupResource)));
        // The group starts with a six-byte header whose last WORD is the number of images. Entries
        // of 14 bytes follow, with the image's byte size at offset 8 and its resource id at offset
        // 12.
        const WORD count = *reinterpret_cast<const WORD*>(dir + 4);
        DWORD bestSize = 0;
        WORD bestId = 0;
        for (WORD i = 0; i < count; ++i) {
            const BYTE* entry = dir + 6 + i * 14;  // GRPICONDIRENTRY
            const DWORD size = *reinterpret_cast<const DWORD*>(entry + 8);
            // Largest means most bytes, not widest. Of two equal sizes the first is kept.
            if (size > bestSize) {
                bestSize = size;
                bestId = *reinterpret_cast<const WORD*>(entry + 12);
            }
        }
        // The group only lists ids, and the pixels are in a separate RT_ICON resource.
        if (HRSRC image = FindResourceW(data, MAKEINTRESOURCEW(bestId), RT_ICON)) {
            auto* p = static_cast<const char*>(LockResource(LoadResource(data, image)));
            // The bytes are copied because the resource pointer is no longer valid after
            // FreeLibrary.
            bytes.assign(p, SizeofResource(data, image));
        }
    }
    FreeLibrary(data);
    return bytes;
}

// Returns the four parts in order, or an empty vector when the file has no version block, which
// can't equal an expected version.
std::vector<WORD> fileVersion(const std::wstring& file) {
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(file.c_str(), &ignored);
    if (!size) return {};
    std::vector<BYTE> block(size);
    if (!GetFileVersionInfoW(file.c_str(), 0, size, block.data())) return {};
    VS_FIXEDFILEINFO* info = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&info), &length)) return {};
    return {HIWORD(info->dwFileVersionMS), LOWORD(info->dwFileVersionMS), HIWORD(info->dwFileVersionLS),
            LOWORD(info->dwFileVersionLS)};
}

// The installers under test come from environment variables. A failed assertion in SetUp keeps the
// test body from running, so nothing is installed over an existing folder.
class Installer : public testing::Test {
protected:
    const std::wstring installer = veltrin::testkit::environmentVariable(L"VELTRIN_INSTALLER");
    const std::wstring previous = veltrin::testkit::environmentVariable(L"VELTRIN_PREVIOUS_INSTALLER");
    const std::wstring installDir = folder(CSIDL_PROGRAM_FILES) + L"\\Veltrin Delivery";
    const std::wstring shortcut = folder(CSIDL_COMMON_PROGRAMS) + L"\\Veltrin Delivery.lnk";

    void SetUp() override {
        ASSERT_FALSE(installer.empty());
        ASSERT_TRUE(exists(installer)) << "no installer at " << testing::PrintToString(installer);
        ASSERT_FALSE(exists(installDir)) << "a previous run left an install behind";
    }
};

// For each case the registry is prepared, the installer is started with its windows showing, and
// the text on screen decides. The key has to be in place before the start.
TEST_F(Installer, SaysPlainlyWhenTheWebView2RuntimeIsMissing) {
    struct Case {
        const char* name;
        std::optional<const wchar_t*> version;  // the runtime's registered version, none: no key
        bool warns;
    } cases[] = {{"NoRuntime", std::nullopt, true},
                 {"EmptyVersion", L"", true},
                 {"ZeroVersion", L"0.0.0.0", true},
                 {"Installed", L"120.0.2210.91", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts without the key, whatever the one before it wrote. The call fails when
        // there is no key, which is fine here.
        RegDeleteKeyExW(HKEY_LOCAL_MACHINE, kRuntimeKey, KEY_WOW64_64KEY, 0);
        if (c.version) {
            HKEY key = nullptr;
            ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kRuntimeKey, 0, nullptr, 0, KEY_WRITE | KEY_WOW64_64KEY,
                                      nullptr, &key, nullptr),
                      ERROR_SUCCESS);
            const std::wstring v = *c.version;
            // The length is in bytes and includes the terminator: "120.0.2210.91" has 13
            // characters, so 14 * 2 = 28 bytes are written.
            RegSetValueExW(key, L"pv", 0, REG_SZ, reinterpret_cast<const BYTE*>(v.c_str()),
                           static_cast<DWORD>((v.size() + 1) * sizeof(wchar_t)));
            RegCloseKey(key);
        }
        // Declared inside the loop so that its destructor ends this installer before the next case
        // changes the key.
        Process setup(installer);
        ASSERT_TRUE(setup.started());
        // Either the notice or, without it, the first page of the wizard comes up; nothing is
        // installed before the user goes on, and the process is ended here.
        std::wstring text;
        ASSERT_TRUE(waitUntil([&] {
            text = textOnScreen(setup.id());
            return text.find(kRuntimeText) != std::wstring::npos || text.find(L"Welcome") != std::wstring::npos;
        })) << testing::PrintToString(text);
        // The wait accepts either text, and this line checks that the right one came up. The text
        // is the one read by the last poll.
        EXPECT_EQ(text.find(kRuntimeText) != std::wstring::npos, c.warns) << testing::PrintToString(text);
    }
    RegDeleteKeyExW(HKEY_LOCAL_MACHINE, kRuntimeKey, KEY_WOW64_64KEY, 0);
    EXPECT_FALSE(exists(installDir));
}

TEST_F(Installer, InstallsOverAnOlderVersionStartsAndUninstallsSilently) {
    // An older version with files this one no longer ships.
    ASSERT_TRUE(exists(previous));
    Process older(previous, L"/S");
    // exitCode() waits for the silent install to end, so the checks that follow see its finished
    // result.
    ASSERT_EQ(older.exitCode(), 0u);
    // Shows that the older version really did install this file. Without that, its absence after
    // the upgrade would prove nothing.
    ASSERT_TRUE(exists(installDir + L"\\retired_plugin.dll"));
    ASSERT_EQ(machineString(kUninstallKey, L"DisplayVersion"), L"1.2.0.2");

    // The user's web profile, which no install or uninstall may touch.
    const std::wstring profile = folder(CSIDL_LOCAL_APPDATA) + L"\\Veltrin Delivery";
    // CreateDirectoryW makes one level at a time, so the parent comes first. A folder that already
    // exists only makes the call fail, and creating the file below is the real check.
    CreateDirectoryW(profile.c_str(), nullptr);
    CreateDirectoryW((profile + L"\\WebView2").c_str(), nullptr);
    const std::wstring cookie = profile + L"\\WebView2\\Cookies";
    // An empty file is enough, since only its existence is checked after the uninstall.
    HANDLE file = CreateFileW(cookie.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    CloseHandle(file);

    Process setup(installer, L"/S");
    ASSERT_EQ(setup.exitCode(), 0u);
    for (const wchar_t* installed :
         {L"veltrin_delivery_app.exe", L"libveltrin_engine.dll", L"data\\app.so", L"Uninstall.exe",
          L"THIRD-PARTY-NOTICES.txt", L"data\\engine_assets\\assets\\icons\\desktop_logo.png"}) {
        EXPECT_TRUE(exists(installDir + L"\\" + installed)) << testing::PrintToString(std::wstring(installed));
    }
    EXPECT_FALSE(exists(installDir + L"\\retired_plugin.dll"));
    EXPECT_FALSE(exists(installDir + L"\\data\\retired"));
    EXPECT_EQ(shortcutTarget(shortcut), installDir + L"\\veltrin_delivery_app.exe");

    EXPECT_EQ(machineString(kUninstallKey, L"DisplayName"), L"Veltrin Delivery");
    EXPECT_EQ(machineString(kUninstallKey, L"DisplayVersion"), L"1.2.0.3");
    EXPECT_EQ(machineString(kUninstallKey, L"Publisher"), L"Veltrin");
    EXPECT_EQ(machineString(kUninstallKey, L"DisplayIcon"), installDir + L"\\veltrin_delivery_app.exe,0");
    EXPECT_EQ(machineString(kUninstallKey, L"InstallLocation"), installDir);
    // The path is quoted inside the value because it contains spaces and a switch follows it.
    EXPECT_EQ(machineString(kUninstallKey, L"QuietUninstallString"), L"\"" + installDir + L"\\Uninstall.exe\" /S");
    const auto size = machineNumber(kUninstallKey, L"EstimatedSize");
    // Stops the test here if the value is missing, because the next check dereferences it.
    ASSERT_TRUE(size.has_value());
    EXPECT_GT(*size, 1000u);  // kilobytes: the engine alone is larger than a megabyte

    // The installer and its uninstaller carry the product's version block and icon.
    const std::vector<WORD> version{1, 2, 0, 3};
    EXPECT_EQ(fileVersion(installer), version);
    EXPECT_EQ(fileVersion(installDir + L"\\veltrin_delivery_app.exe"), version);
    const std::string icon = largestIcon(installDir + L"\\veltrin_delivery_app.exe");
    // Two modules without a readable icon would both give empty bytes and compare equal, so the
    // reference icon must not be empty.
    ASSERT_FALSE(icon.empty());
    EXPECT_EQ(largestIcon(installer), icon);
    EXPECT_EQ(largestIcon(installDir + L"\\Uninstall.exe"), icon);

    {
        // The installed program starts and ends as the user would close it.
        AppProcess app(installDir, L"");
        // The block ends the program before the uninstaller starts, because Windows won't delete
        // an executable that is still running.
        ASSERT_TRUE(app.started());
        ASSERT_TRUE(waitUntil([&] { return app.shownWindow() != nullptr; }));
        EXPECT_EQ(app.close(), 0u);
    }

    // The uninstaller hands over to a copy of itself and returns at once: wait for the result.
    Process uninstall(installDir + L"\\Uninstall.exe", L"/S");
    ASSERT_EQ(uninstall.exitCode(), 0u);
    EXPECT_TRUE(waitUntil([&] { return !exists(installDir); })) << "install folder left behind";
    EXPECT_FALSE(exists(shortcut));
    // The value is gone altogether: an empty string left behind would still have a value and fail
    // here.
    EXPECT_FALSE(machineString(kUninstallKey, L"DisplayName").has_value());
    EXPECT_TRUE(exists(cookie));

    // RemoveDirectoryW only removes empty folders, so the order is file, inner folder, outer
    // folder. A profile folder that holds anything else stays.
    DeleteFileW(cookie.c_str());
    RemoveDirectoryW((profile + L"\\WebView2").c_str());
    RemoveDirectoryW(profile.c_str());
}

}  // namespace
