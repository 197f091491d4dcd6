#pragma once

#include <string>
#include <string_view>

namespace veltrin::webview {

// "scheme://host[:port]" of an absolute address, scheme and host in lower case and the
// scheme's default port left out; empty for an address without a host (about:blank, data:,
// file:///...) or one that is no address at all. The same origins the Linux edition reports.
std::string originOf(std::string_view uri);

}  // namespace veltrin::webview
