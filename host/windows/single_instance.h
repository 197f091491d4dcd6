#pragma once

#include <windows.h>

#include <string>

// One running instance per user profile, so that two windows never share (and overwrite) one
// profile's data: the first start holds a named object for the profile; a later one finds the
// first's window, lets it take the foreground, asks it to show itself, and ends.
class SingleInstance {
public:
    // `profile` names the user's profile (its local application data folder).
    explicit SingleInstance(const std::wstring& profile);
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // False when another process holds the profile (it has been asked to show its window).
    bool IsFirst() const { return first; }
    // Marks the first instance's window as the one later starts of this profile bring forward.
    void Adopt(HWND window) const;

    // The message a later start posts to the first instance's window: restore it if minimised,
    // and bring it to the front.
    static UINT ShowMessage();
    // What the window does with it.
    static void ShowWindowAgain(HWND window);

    // The profile's tag, as the name of the named object and the window's mark carry it.
    static std::wstring Tag(const std::wstring& profile);

private:
    void HandOver() const;

    std::wstring tag;
    HANDLE mutex = nullptr;
    bool first = true;
};
