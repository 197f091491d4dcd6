/*
 * Brings up a private D-Bus session in two waits, first for the daemon's socket and then for the
 * notification name on the bus, so a constructed object is ready to use; the service's log file is
 * what callers read back.
 */
#include "session_bus.h"

#include <fstream>
#include <stdexcept>

namespace e2e {

SessionBus::SessionBus(const std::filesystem::path& workDirectory) : log_(workDirectory / "notifications.log") {
    const auto socket = workDirectory / "bus";
    address_ = "unix:path=" + socket.string();
    daemon_ = Process({"dbus-daemon", "--session", "--nofork", "--nopidfile", "--address=" + address_}, {},
                      workDirectory / "bus.log");
    // The service started next connects through this socket, so it must exist first.
    if (!waitUntil([&] { return std::filesystem::exists(socket); }, 10000ms))
        throw std::runtime_error("dbus-daemon did not start");
    notifications_ = Process({VELTRIN_E2E_FAKE_NOTIFICATIONS, log_.string()}, {{"DBUS_SESSION_BUS_ADDRESS", address_}},
                             workDirectory / "notifications.out");
    const std::string owner =
        "dbus-send --session --print-reply --dest=org.freedesktop.DBus / "
        "org.freedesktop.DBus.NameHasOwner string:org.freedesktop.Notifications";
    // A started process may not own its name yet, so the bus itself is asked, with a new dbus-send
    // at each poll.
    if (!waitUntil(
            [&] { return run("DBUS_SESSION_BUS_ADDRESS=" + address_ + " " + owner).find("true") != std::string::npos; },
            10000ms, 100ms))
        throw std::runtime_error("the notification service did not start");
}

// Reads the log afresh on each call; a log that cannot be opened gives an empty list.
std::vector<std::string> SessionBus::notifications() const {
    std::vector<std::string> out;
    std::ifstream in(log_);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

}  // namespace e2e
