#pragma once

#include <cstdint>
#include <functional>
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

// The same decoding, handed out in pieces of at most `chunkBytes` bytes (a multiple of three),
// so a large content is never held decoded as a whole. Pieces are handed out as they are
// decoded: when the text turns out malformed, some may have gone out before the error is thrown.
using Base64Sink = std::function<void(const std::uint8_t* bytes, std::size_t size)>;
void decodeBase64InChunks(std::string_view text, const Base64Sink& sink, std::size_t chunkBytes = 3u << 20);

}  // namespace veltrin::app::internal
