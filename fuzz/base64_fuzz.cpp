// The Base64 decoder: whole and piecewise decoding agree on every input, bytes and errors alike.
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "base64.h"

using namespace veltrin::app::internal;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<std::uint8_t> whole;
    std::string wholeError;
    try {
        whole = decodeBase64(text);
    } catch (const Base64FormatError& error) {
        wholeError = error.what();
    }
    std::vector<std::uint8_t> pieces;
    std::string piecesError;
    try {
        // A small piece size, so that inputs of a few groups already cross piece boundaries.
        decodeBase64InChunks(
            text, [&](const std::uint8_t* bytes, std::size_t n) { pieces.insert(pieces.end(), bytes, bytes + n); }, 6);
    } catch (const Base64FormatError& error) {
        piecesError = error.what();
    }
    if (wholeError != piecesError) std::abort();
    if (wholeError.empty() &&
        (whole != pieces || whole.size() != size / 4 * 3 - (size - text.find_last_not_of('=') - 1)))
        std::abort();
    return 0;
}
