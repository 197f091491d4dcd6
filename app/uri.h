#pragma once

#include <optional>
#include <string>

namespace veltrin::app::internal {

// The parts of an absolute address that this application reads.
struct Uri {
    std::string scheme;  // lower case
    std::string host;    // lower case
    std::optional<int> port;
    std::string rest;  // path, query and fragment as written

    // "scheme://host[:port]", the default port of http and https left out.
    std::string origin() const;
};

// Parses an absolute address with a scheme and an authority; throws std::invalid_argument with
// a readable text when it is not one.
Uri parseUri(const std::string& text);

// Whether an origin reported for a document is exactly the origin of the given address.
bool sameOrigin(const std::string& reportedOrigin, const std::string& address);

// The address with any user name and password taken out of its authority ("https://u:p@h/x" ->
// "https://h/x"), as browsers write it into a saved file's origin mark. Text that is no
// address with an authority comes back empty.
std::string addressWithoutCredentials(const std::string& address);

}  // namespace veltrin::app::internal
