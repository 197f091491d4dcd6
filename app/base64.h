#pragma once

#include <cstdint>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace veltrin::app::internal {

// Content that claims to be Base64 and is not.
class Base64FormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Decodes the standard Base64 alphabet with "=" padding to whole groups of four. Anything
// else (white space, line breaks, the URL-safe alphabet, missing padding or padding before
// the end) is refused with a Base64FormatError, so a damaged download is reported instead
// of saved with silently dropped characters.
std::vector<std::uint8_t> decodeBase64(std::string_view text);

}  // namespace veltrin::app::internal
