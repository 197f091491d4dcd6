#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "session.h"

namespace e2e {

// A D-Bus session bus of a test's own (dbus-daemon), and the desktop's notification service on
// it, which writes each notification it is sent to a file; gone with the object.
class SessionBus {
public:
    explicit SessionBus(const std::filesystem::path& workDirectory);
    // For DBUS_SESSION_BUS_ADDRESS.
    const std::string& address() const { return address_; }
    // "<application>|<summary>|<body>" of each notification shown so far.
    std::vector<std::string> notifications() const;

private:
    Process daemon_, notifications_;
    std::string address_;
    std::filesystem::path log_;
};

}  // namespace e2e
