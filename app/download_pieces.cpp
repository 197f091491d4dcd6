/*
 * Turns a page's begin, chunk, end and abort messages into a finished file in the Downloads
 * folder. Incoming messages are checked in order and their pieces queued on a shared transfer
 * record, while a coroutine drains that queue to a temporary file through the worker pool. Taking
 * and writing overlap, so flags on the record tell the writer whether to continue, give the file
 * its final name or remove it. A transfer that fails, is cancelled or is complete leaves the map
 * at once, and its key is remembered so that late messages are dropped.
 */
#include "download_pieces.h"

#include <limits>
#include <utility>

#include "base64.h"
#include "download_decision.h"
#include "download_file_store.h"
#include "engine/worker_pool.h"
#include "uri.h"

namespace veltrin::app::internal {

namespace {

// A missing type or one that is no text gives an empty string, which matches none of the piece
// kinds.
std::string typeOf(const Json& message) {
    auto type = message.find("type");
    return type != message.end() && type->is_string() ? type->get<std::string>() : std::string();
}

// The bytes a piece adds to the file, or none when its data cannot be a piece.
std::optional<std::uint64_t> base64Bytes(const std::string& data) {
    // Four characters carry three bytes, less one for each closing '='. "QUI=" gives 3 - 1 = 2 and
    // "QQ==" gives 3 - 2 = 1, while five characters give none. The characters themselves are not
    // checked here; the decoder meets them when the piece is written.
    if (data.size() % 4 != 0) return std::nullopt;
    std::uint64_t padding = 0;
    // The length is a multiple of four and not zero here, so there is a second-last character to
    // look at.
    if (!data.empty() && data.back() == '=') padding = data[data.size() - 2] == '=' ? 2 : 1;
    return data.size() / 4 * 3 - padding;
}

std::optional<std::uint64_t> sizeOf(const Json& message) {
    auto size = message.find("size");
    if (size == message.end()) return std::nullopt;
    if (size->is_number_unsigned()) return size->get<std::uint64_t>();
    // nlohmann keeps signed and unsigned integers apart, so a signed 12 is accepted here as well.
    // A negative number, a fraction or a text counts as no size.
    if (size->is_number_integer() && size->get<std::int64_t>() >= 0) return size->get<std::uint64_t>();
    return std::nullopt;
}

}  // namespace

// The state of one download, shared by the map and the writing coroutine. It can outlive its map
// entry: a complete transfer is out of the map while its last pieces are still being written.
struct DownloadPieces::Transfer {
    std::string key;
    std::string fileName;  // as the page asked, for notices and the final name
    FileOrigin origin;
    PieceEncoding encoding = PieceEncoding::text;
    std::uint64_t announced = 0;
    std::uint64_t received = 0;  // bytes of the pieces taken so far
    // The seq the next chunk must carry; it grows by one with each piece taken.
    std::int64_t nextSeq = 0;
    std::deque<Json> pieces;  // taken, not yet written: a text, or the bytes themselves
    std::string temporaryPath;
    // Tells the writer whether the next append must create the file.
    bool fileStarted = false;
    // True while a writer is running, which keeps a second one from starting.
    bool writing = false;
    bool ended = false;
    bool closed = false;  // failed or discarded: nothing more is written, the file goes
    // Holds a value only while a timer is pending.
    std::optional<TimerId> stall;
};

void DownloadPieces::awaitNext(const std::shared_ptr<Transfer>& transfer) {
    stopWaiting(*transfer);
    // The timer holds weak references, so a pending wait keeps neither the transfer nor this
    // object alive.
    std::weak_ptr<DownloadPieces> weakSelf = weak_from_this();
    std::weak_ptr<Transfer> weakTransfer = transfer;
    transfer->stall = EventLoop::current().startTimer(kStalledAfter, [weakSelf, weakTransfer] {
        auto self = weakSelf.lock();
        auto stalled = weakTransfer.lock();
        if (!self || !stalled) return;
        // The timer has already fired, so its id is dropped before failing would try to cancel it.
        stalled->stall.reset();
        self->fail(stalled, "The page stopped sending the file.");
    });
}

void DownloadPieces::stopWaiting(Transfer& transfer) {
    if (transfer.stall) EventLoop::current().cancelTimer(*transfer.stall);
    transfer.stall.reset();
}

DownloadPieces::DownloadPieces(Notify notify) : notify_(std::move(notify)) {}

void DownloadPieces::notify(const std::string& notice) {
    if (notify_) notify_(notice);
}

void DownloadPieces::take(Json message, const std::string& origin, const std::string& pageAddress) {
    if (!message.is_object()) return;
    const std::string type = typeOf(message);
    auto id = message.find("id");
    // The id is compared by its text form, so the number 7 and the text "7" name the same
    // download.
    const std::optional<std::string> idText = id == message.end() ? std::nullopt : entryText(*id);
    if (!idText || idText->empty()) {
        if (isDownloadPieceKind(type)) notify("Download failed: the page sent part of a download without its id.");
        return;
    }
    // Keyed by origin too: a document of another origin cannot add to, or end, this one.
    const std::string key = origin + '\n' + *idText;
    // Begin comes before the check for dropped keys, so a page can use an id again after that
    // download ended or failed.
    if (type == kDownloadBegin) return begin(message, key, origin, pageAddress);
    if (failed_.count(key)) return;
    auto found = transfers_.find(key);
    if (found == transfers_.end()) {
        if (type == kDownloadAbort) return;  // nothing of it was taken: nothing to undo or report
        // Said once: the rest of its pieces are dropped like those of a failed download.
        failed_.insert(key);
        notify("Download failed: the page sent part of a download it had not begun.");
        return;
    }
    // Held by value because failing erases the map entry that owns it.
    const std::shared_ptr<Transfer> transfer = found->second;
    if (type == kDownloadChunk) return piece(message, key);
    if (type == kDownloadEnd) return end(key);
    if (type == kDownloadAbort) {
        auto reason = message.find("reason");
        std::string text = reason == message.end() ? std::string() : entryText(*reason).value_or(std::string());
        text = noticeSafeText(text, 300);
        fail(transfer, text.empty() ? "The page could not hand the file over." : text);
    }
}

void DownloadPieces::begin(Json& message, const std::string& key, const std::string& origin,
                           const std::string& pageAddress) {
    auto name = message.find("fileName");
    std::string fileName = name == message.end() ? std::string() : entryText(*name).value_or(std::string());
    if (auto running = transfers_.find(key); running != transfers_.end()) {
        // A copy: failing takes the transfer out of the map, which would free the map's own.
        const std::shared_ptr<Transfer> transfer = running->second;
        fail(transfer, "The page began the same download twice.");
        return;
    }
    // The key is fresh again; left in the set, it would make the chunks of this new download
    // vanish silently.
    failed_.erase(key);
    const std::optional<std::uint64_t> size = sizeOf(message);
    if (!size) {
        const std::string shown =
            fileName.empty() ? std::string() : noticeSafeText(_safeFileName(fileName), kMaxShownNameBytes) + ": ";
        notify("Download failed: " + shown + "the page did not say how large the file is.");
        // The chunks that follow a refused begin are then dropped without a second notice.
        failed_.insert(key);
        return;
    }
    auto transfer = std::make_shared<Transfer>();
    transfer->key = key;
    transfer->fileName = std::move(fileName);
    auto encoding = message.find("encoding");
    // A missing or unknown encoding leaves the transfer at text.
    if (encoding != message.end() && *encoding == "base64") transfer->encoding = PieceEncoding::base64;
    if (encoding != message.end() && *encoding == kBytesEncoding) transfer->encoding = PieceEncoding::bytes;
    transfer->announced = *size;
    // For a blob or data download the page itself is where the file came from.
    const std::string page = addressWithoutCredentials(pageAddress.empty() ? origin : pageAddress);
    transfer->origin = FileOrigin{page, page};
    transfers_[key] = transfer;
    // The wait starts with the begin message, so a page that never sends a first chunk is caught
    // too.
    awaitNext(transfer);
    // Starts the writer before a piece exists, so the temporary path is already being prepared.
    startWriting(transfer);
    changed();
}

void DownloadPieces::piece(Json& message, const std::string& key) {
    // The caller has found this key in the map; for an absent key, the index operator would insert
    // a null transfer.
    const std::shared_ptr<Transfer> transfer = transfers_[key];
    auto seq = message.find("seq");
    // After pieces 0 and 1 only seq 2 is accepted: a repeated 1 or a skipped 3 ends the download.
    if (seq == message.end() || !seq->is_number_integer() || seq->get<std::int64_t>() != transfer->nextSeq) {
        return fail(transfer, "The parts of the file arrived out of order.");
    }
    auto data = message.find("data");
    // A download announced as bytes takes bytes only, and one announced as text takes text only.
    const bool bytesExpected = transfer->encoding == PieceEncoding::bytes;
    if (data == message.end() || (bytesExpected ? !data->is_binary() : !data->is_string())) {
        return fail(transfer, "A part of the file holds no content.");
    }
    std::optional<std::uint64_t> bytes;
    if (bytesExpected)
        bytes = data->get_binary().size();
    else if (transfer->encoding == PieceEncoding::base64)
        bytes = base64Bytes(data->get_ref<const std::string&>());
    else
        bytes = data->get_ref<const std::string&>().size();
    if (!bytes) return fail(transfer, "A part of the file is not whole Base64.");
    // Received never exceeds announced, so the subtraction cannot wrap, whereas adding the piece
    // to received could. With 10 announced and 8 received, a piece of 3 is more than the 2 left
    // and fails.
    if (*bytes > transfer->announced - transfer->received) {
        return fail(transfer, "The page sent more than the size it announced.");
    }
    // Counted when taken, not when written, so progress can run ahead of the disk.
    transfer->received += *bytes;
    ++transfer->nextSeq;
    transfer->pieces.push_back(std::move(*data));
    awaitNext(transfer);
    startWriting(transfer);
    changed();
}

void DownloadPieces::end(const std::string& key) {
    const std::shared_ptr<Transfer> transfer = transfers_[key];
    if (transfer->received != transfer->announced) {
        return fail(transfer, "The page sent less than the size it announced.");
    }
    // A writer already running sees this flag once its queue is empty; otherwise the call below
    // starts one to finish the file.
    transfer->ended = true;
    stopWaiting(*transfer);
    // Complete: whatever the page sends under this id from now on is dropped.
    forget(transfer);
    failed_.insert(key);
    startWriting(transfer);
    changed();
}

void DownloadPieces::forget(const std::shared_ptr<Transfer>& transfer) {
    auto found = transfers_.find(transfer->key);
    // The pointer is compared as well, so an old transfer cannot remove a newer one begun under
    // the same key.
    if (found != transfers_.end() && found->second == transfer) transfers_.erase(found);
}

void DownloadPieces::fail(const std::shared_ptr<Transfer>& transfer, const std::string& reason) {
    const std::string name = transfer->fileName.empty()
                                 ? std::string()
                                 : noticeSafeText(_safeFileName(transfer->fileName), kMaxShownNameBytes) + ": ";
    stop(transfer, "Download failed: " + name + reason);
}

void DownloadPieces::stop(const std::shared_ptr<Transfer>& transfer, const std::string& notice) {
    // The first reason wins: a transfer that is already closed gives no second notice.
    if (transfer->closed) return;
    transfer->closed = true;
    stopWaiting(*transfer);
    // A piece already handed to a worker was moved out of the queue, so clearing does not disturb
    // that write.
    transfer->pieces.clear();
    forget(transfer);
    failed_.insert(transfer->key);
    notify(notice);
    // A write under way removes the file once it is back; otherwise it goes now.
    if (!transfer->writing) startWriting(transfer);
    changed();
}

bool DownloadPieces::cancel(const std::string& key) {
    auto found = transfers_.find(key);
    if (found == transfers_.end()) return false;
    const std::shared_ptr<Transfer> transfer = found->second;
    stop(transfer, "Download cancelled: " + noticeSafeText(_safeFileName(transfer->fileName), kMaxShownNameBytes));
    return true;
}

// Lists transfers still expecting messages; one whose end has arrived is absent even while its
// last pieces are being written.
std::vector<DownloadPieces::Progress> DownloadPieces::underWay() const {
    std::vector<Progress> out;
    for (const auto& [key, transfer] : transfers_)
        out.push_back(Progress{key, transfer->fileName, transfer->received, transfer->announced});
    return out;
}

void DownloadPieces::changed() {
    if (onChange_) onChange_();
}

void DownloadPieces::discardAll() {
    // The loop runs over a local map, so the member is already empty when the writers are started.
    auto transfers = std::move(transfers_);
    transfers_.clear();
    for (auto& [key, transfer] : transfers) {
        // Pieces of it still on their way are dropped quietly, not reported one by one.
        failed_.insert(key);
        if (transfer->closed) continue;
        transfer->closed = true;
        stopWaiting(*transfer);
        transfer->pieces.clear();
        if (!transfer->writing) startWriting(transfer);
    }
    changed();
}

void DownloadPieces::close() {
    // Both callbacks go first, so neither the discarding below nor a writer that finishes later
    // can call into the closed screen.
    notify_ = nullptr;
    onChange_ = nullptr;
    discardAll();
}

void DownloadPieces::startWriting(const std::shared_ptr<Transfer>& transfer) {
    if (transfer->writing) return;
    transfer->writing = true;
    detach(write(transfer));
}

// One writer per download at a time, so its pieces reach the file in the order they came.
Task<void> DownloadPieces::write(std::shared_ptr<Transfer> transfer) {
    // Keeps this object alive across the suspensions below; it must therefore be owned by a
    // shared_ptr.
    auto keepAlive = shared_from_this();
    std::exception_ptr failure;
    try {
        if (transfer->temporaryPath.empty() && !transfer->closed) {
            auto preparing = prepareWebViewDownload();
            std::string path = co_await preparing;
            transfer->temporaryPath = std::move(path);
        }
        // Closed is tested again after each suspension, because a failure or cancel may have
        // arrived meanwhile. Pieces queued during an append are picked up by the same loop.
        while (!transfer->closed && !transfer->pieces.empty()) {
            // The job owns its path and its piece, so the worker thread never touches the shared
            // transfer.
            auto append = [path = transfer->temporaryPath, create = !transfer->fileStarted,
                           base64 = transfer->encoding == PieceEncoding::base64,
                           piece = std::move(transfer->pieces.front())] {
                const ByteSource source = [&](const ByteSink& sink) {
                    if (piece.is_binary()) {
                        const auto& bytes = piece.get_binary();
                        if (!bytes.empty()) sink(bytes.data(), bytes.size());
                        return;
                    }
                    const auto& text = piece.get_ref<const std::string&>();
                    // Each piece is decoded on its own, which is why its length had to be whole
                    // groups of four.
                    if (base64) return decodeBase64InChunks(text, sink);
                    if (!text.empty()) sink(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
                };
                appendToFile(path, source, create);
            };
            transfer->pieces.pop_front();
            transfer->fileStarted = true;
            Task<void> appending = runOnWorker(std::move(append));
            co_await appending;
        }
        // Ended is set only once the received bytes equal the announced size, and the queue is
        // empty here, so the content is complete. Without it the writer leaves, and the next piece
        // starts another.
        if (!transfer->closed && transfer->ended) {
            if (!transfer->fileStarted) {
                // An empty file: no piece made it yet.
                auto create = [path = transfer->temporaryPath] {
                    appendToFile(
                        path, [](const ByteSink&) {}, true);
                };
                Task<void> creating = runOnWorker(std::move(create));
                co_await creating;
                transfer->fileStarted = true;
            }
            auto finishing = finishWebViewDownload(transfer->temporaryPath, transfer->fileName, transfer->origin);
            std::string path = co_await finishing;
            transfer->writing = false;
            transfer->closed = true;  // the temporary name is gone with the file's new name
            transfer->temporaryPath.clear();
            forget(transfer);
            notify("Downloaded to " + path);
            co_return;
        }
    } catch (...) {
        // C++ does not allow co_await inside a catch handler, so the failure is kept and dealt
        // with below.
        failure = std::current_exception();
    }
    // There is no suspension between finding the queue empty and this line, so no piece can slip
    // in unnoticed by both this writer and startWriting.
    transfer->writing = false;
    if (failure) fail(transfer, describeDownloadFailure(failure));
    if (transfer->closed && !transfer->temporaryPath.empty()) {
        // Failing above may have started a second writer for the cleanup. Emptying the path as it
        // is taken lets just one of the two discard the file.
        auto discarding = discardWebViewDownload(std::exchange(transfer->temporaryPath, std::string()));
        co_await discarding;
    }
}

}  // namespace veltrin::app::internal
