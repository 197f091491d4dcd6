#include <windows.h>

#include <string>
#include <vector>

#include "engine/result.h"
#include "engine/windows/text.h"
#include "policy.h"

namespace veltrin::app::internal {

namespace {

constexpr const wchar_t* kPolicyKey = L"Software\\Policies\\Veltrin Delivery";

// One key's values as JSON: strings (REG_SZ, REG_EXPAND_SZ as written), numbers (REG_DWORD),
// lists (REG_MULTI_SZ). None when the key does not exist; a failure when it cannot be read.
Result<std::optional<Json>> keyValues(HKEY root) {
    HKEY key = nullptr;
    const LSTATUS opened = RegOpenKeyExW(root, kPolicyKey, 0, KEY_READ, &key);
    if (opened == ERROR_FILE_NOT_FOUND) return std::optional<Json>();
    if (opened != ERROR_SUCCESS) return Failure{"unreadable", "cannot be read (error " + std::to_string(opened) + ")"};
    Json values = Json::object();
    for (DWORD index = 0;; ++index) {
        wchar_t name[256];
        DWORD nameLength = 256, type = 0, size = 0;
        LSTATUS status = RegEnumValueW(key, index, name, &nameLength, nullptr, &type, nullptr, &size);
        if (status == ERROR_NO_MORE_ITEMS) break;
        if (status != ERROR_SUCCESS) continue;
        std::vector<BYTE> data(size + sizeof(wchar_t) * 2, 0);
        nameLength = 256;
        DWORD dataSize = size;
        if (RegEnumValueW(key, index, name, &nameLength, nullptr, &type, data.data(), &dataSize) != ERROR_SUCCESS)
            continue;
        const std::string valueName = win32::narrow(name);
        const auto* text = reinterpret_cast<const wchar_t*>(data.data());
        if (type == REG_SZ || type == REG_EXPAND_SZ) {
            values[valueName] = win32::narrow(text);
        } else if (type == REG_DWORD && dataSize >= sizeof(DWORD)) {
            values[valueName] = *reinterpret_cast<const DWORD*>(data.data());
        } else if (type == REG_MULTI_SZ) {
            Json list = Json::array();
            for (const wchar_t* entry = text; *entry; entry += wcslen(entry) + 1) list.push_back(win32::narrow(entry));
            values[valueName] = std::move(list);
        } else {
            values[valueName] = nullptr;  // a type no setting takes: refused by its key's rule
        }
    }
    RegCloseKey(key);
    return std::optional<Json>(std::move(values));
}

PolicyReading readKey(HKEY root, const std::string& name) {
    const Result<std::optional<Json>> values = keyValues(root);
    PolicyReading reading;
    if (!values)
        reading.error = "The administrator's policy " + name + " " + values.failure().message + ".";
    else if (values.value())
        reading = readPolicy(*values.value(), name);
    return reading;
}

}  // namespace

PolicyReading readMachinePolicy() {
    // The user's policy key is written by administrators too (users cannot write under
    // Software\Policies); the machine's wins where both set a value.
    return layerPolicies(readKey(HKEY_CURRENT_USER, "HKCU\\Software\\Policies\\Veltrin Delivery"),
                         readKey(HKEY_LOCAL_MACHINE, "HKLM\\Software\\Policies\\Veltrin Delivery"));
}

}  // namespace veltrin::app::internal
