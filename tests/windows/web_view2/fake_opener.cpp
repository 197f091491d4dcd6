// Stands in for the program the system opens another application's link with (a mail or phone
// program): registered for a scheme by a test, it appends the text it was started with, one
// line a start, to the UTF-8 file named by VELTRIN_FAKE_OPENER_LOG.
#include <windows.h>

#include <cstdio>
#include <string>

int main() {
    wchar_t path[MAX_PATH] = {};
    if (!GetEnvironmentVariableW(L"VELTRIN_FAKE_OPENER_LOG", path, MAX_PATH)) return 2;
    const wchar_t* line = GetCommandLineW();
    const int n = WideCharToMultiByte(CP_UTF8, 0, line, -1, nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<std::size_t>(n > 0 ? n : 1), '\0');
    WideCharToMultiByte(CP_UTF8, 0, line, -1, text.data(), n, nullptr, nullptr);
    text.resize(text.size() - 1);
    FILE* f = _wfopen(path, L"ab");
    if (!f) return 1;
    fprintf(f, "%s\n", text.c_str());
    fclose(f);
    return 0;
}
