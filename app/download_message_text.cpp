#include <string_view>

#include "download_receiver.h"

// The text forms of message entries and of failures: no file system or loop involved, so the
// fuzz targets build them on their own.
namespace veltrin::app::internal {

namespace {

// nlohmann's texts start with an internal tag such as "[json.exception.parse_error.101] ".
const Json* findName(const Json& message) {
    auto entry = message.find("fileName");
    return entry == message.end() ? nullptr : &*entry;
}

std::string withoutJsonTag(std::string_view text) {
    if (text.starts_with('[')) {
        auto end = text.find("] ");
        if (end != std::string_view::npos) text.remove_prefix(end + 2);
    }
    return std::string(text);
}

}  // namespace

std::string downloadFileName(const Json& message, const NameRules& rules) {
    const Json* entry = message.is_object() ? findName(message) : nullptr;
    const std::string name = _safeFileName(entry ? entryText(*entry).value_or("download.bin") : "download.bin");
    return fitFileName(name, rules);
}

std::optional<std::string> entryText(const Json& value) {
    switch (value.type()) {
        case Json::value_t::string:
            return value.get_ref<const std::string&>();
        case Json::value_t::boolean:
            return value.get<bool>() ? "true" : "false";
        case Json::value_t::number_integer:
            return std::to_string(value.get<std::int64_t>());
        case Json::value_t::number_unsigned:
            return std::to_string(value.get<std::uint64_t>());
        case Json::value_t::number_float:
        case Json::value_t::array:
        case Json::value_t::object:
            return value.dump(-1, ' ', false, Json::error_handler_t::replace);
        case Json::value_t::null:
        case Json::value_t::binary:
        case Json::value_t::discarded:
            return std::nullopt;
    }
    return std::nullopt;
}

std::string describeDownloadFailure(std::exception_ptr failure) {
    if (!failure) return "Unknown error";
    try {
        std::rethrow_exception(failure);
    } catch (const Json::parse_error& error) {
        return "The message is not valid JSON: " + withoutJsonTag(error.what());
    } catch (const Json::exception& error) {
        return withoutJsonTag(error.what());
    } catch (const std::exception& error) {
        // FileSystemError and Base64FormatError carry their whole readable text in what().
        const std::string text = error.what();
        return text.empty() ? "Unknown error" : text;
    } catch (...) {
        return "Unknown error";
    }
}

}  // namespace veltrin::app::internal
