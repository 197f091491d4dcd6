#include "download_receiver.h"

#include <string_view>

#include "base64.h"
#include "download_file_names.h"
#include "download_file_store.h"
#include "downloads_folder.h"
#include "engine/worker_pool.h"
#include "file_system_error.h"

namespace veltrin::app::internal {

namespace {

const Json* findEntry(const Json& message, const char* key) {
    if (!message.is_object()) return nullptr;
    auto entry = message.find(key);
    return entry == message.end() ? nullptr : &*entry;
}

}  // namespace

namespace {

// The content's text, read in place when it is a text; `converted` holds any other text form.
std::string_view contentText(const Json& message, std::optional<std::string>& converted) {
    const Json* content = findEntry(message, "content");
    if (content && content->is_string()) return content->get_ref<const std::string&>();
    if (content && (converted = entryText(*content))) return *converted;
    return {};
}

bool isBase64(const Json& message) {
    const Json* encoding = findEntry(message, "encoding");
    return encoding && *encoding == "base64";
}

}  // namespace

std::vector<std::uint8_t> _decodeDownloadBytes(const Json& message) {
    std::optional<std::string> converted;
    const std::string_view text = contentText(message, converted);
    if (isBase64(message)) return decodeBase64(text);
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

void streamDownloadBytes(const Json& message, const ByteSink& sink) {
    std::optional<std::string> converted;
    const std::string_view text = contentText(message, converted);
    if (isBase64(message)) return decodeBase64InChunks(text, sink);
    if (!text.empty()) sink(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

Task<std::string> _saveWindowsDownload(Json message, FileOrigin origin) {
    // Folder first, then the name test, then the content: a message whose content cannot be
    // decoded still leaves the folder in place and writes nothing.
    //
    // Each step's work and task are named locals: GCC 12 destroys temporaries that live in a
    // co_await expression twice, so none of them is built inside one.
    auto prepareFolder = [] {
        std::string folder = downloadsFolder();
        createFolderWithParents(folder);
        return folder;
    };
    Task<std::string> preparing = runOnWorker(std::move(prepareFolder));
    const std::string folder = co_await preparing;

    const NameRules rules = platformNameRules();
    const std::string name = downloadFileName(message, rules);
    auto testName = [path = joinPath(folder, name, pathSeparator())] { return pathIsTaken(path); };
    Task<bool> testing = runOnWorker(std::move(testName));
    const bool nameTaken = co_await testing;

    // Decoded piece by piece straight into the file: a large download is never held decoded
    // as a whole, and malformed content removes the half-written file again.
    auto write = [folder, name, nameTaken, rules, origin = std::move(origin), message = std::move(message)] {
        DownloadNameSequence names(name, nameTaken, wallClockMilliseconds, rules);
        const ByteSource source = [&message](const ByteSink& sink) { streamDownloadBytes(message, sink); };
        return writeNewFile(folder, source, names, origin);
    };
    Task<std::string> writing = runOnWorker(std::move(write));
    std::string path = co_await writing;
    co_return path;
}

Task<std::string> prepareWebViewDownload() {
    auto prepare = [] {
        std::string folder = downloadsFolder();
        createFolderWithParents(folder);
        return newTemporaryPath(folder);
    };
    Task<std::string> preparing = runOnWorker(std::move(prepare));
    std::string temporary = co_await preparing;
    co_return temporary;
}

Task<std::string> finishWebViewDownload(std::string temporaryPath, std::string suggestedName, FileOrigin origin) {
    auto finish = [temporaryPath = std::move(temporaryPath), suggestedName = std::move(suggestedName),
                   origin = std::move(origin)] {
        const std::string folder = pathFromUtf8(temporaryPath).parent_path().string();
        Json message{{"fileName", suggestedName.empty() ? Json() : Json(suggestedName)}};
        const NameRules rules = platformNameRules();
        const std::string name = downloadFileName(message, rules);
        DownloadNameSequence names(name, pathIsTaken(joinPath(folder, name, pathSeparator())), wallClockMilliseconds,
                                   rules);
        return adoptFile(folder, temporaryPath, names, origin);
    };
    Task<std::string> finishing = runOnWorker(std::move(finish));
    std::string path = co_await finishing;
    co_return path;
}

Task<void> removeStaleDownloads() {
    auto clean = [] {
        try {
            removeStaleTemporaryFiles(downloadsFolder(), std::chrono::hours(24));
        } catch (...) {
            // No Downloads folder to be found: then nothing of ours can be left in it either.
        }
    };
    Task<void> cleaning = runOnWorker(std::move(clean));
    co_await cleaning;
}

Task<void> discardWebViewDownload(std::string temporaryPath) {
    auto discard = [temporaryPath = std::move(temporaryPath)] { discardFile(temporaryPath); };
    Task<void> discarding = runOnWorker(std::move(discard));
    co_await discarding;
}

}  // namespace veltrin::app::internal
