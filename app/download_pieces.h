#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "download_receiver.h"
#include "engine/event_loop.h"

namespace veltrin::app::internal {

// A download too large for one message crosses from the page in pieces, in this order:
//   {type: "downloadBegin", id, fileName, mimeType, encoding, size}
//   {type: "downloadChunk", id, seq, data}   seq 0, 1, 2, ...
//   {type: "downloadEnd", id}
// and {type: "downloadAbort", id, reason} when the page cannot go on. "size" is the number of
// bytes the file will have; with "encoding" "base64" every piece's data is Base64 on its own (a
// whole number of groups of four), with "bytes" every piece's data is the file's bytes
// themselves (a binary value, where the web view's channel carries a page's Uint8Array as
// bytes: the Linux edition's), otherwise its data is text saved as UTF-8. One message
// stays small, so the web view never holds the whole file as one text and the application's
// loop never waits long for one.
inline constexpr const char* kDownloadBegin = "downloadBegin";
inline constexpr const char* kDownloadChunk = "downloadChunk";
inline constexpr const char* kDownloadEnd = "downloadEnd";
inline constexpr const char* kDownloadAbort = "downloadAbort";

inline constexpr const char* kBytesEncoding = "bytes";

inline bool isDownloadPieceKind(const std::string& type) {
    return type == kDownloadBegin || type == kDownloadChunk || type == kDownloadEnd || type == kDownloadAbort;
}

// The downloads under way in pieces. Each piece is written to the download's temporary file on
// a worker as it arrives, in order; the end gives the file its name like a whole download. A
// piece is taken only from the origin that began the download; an unknown id, a piece out of
// order, content beyond the announced size or short of it, malformed Base64 or a failed write
// ends the download with its temporary file removed and a failure notice, and so does a page
// that sends nothing more for kStalledAfter (it went away, or it hangs). Lives on the
// application thread; the messages must come from a trusted origin (the caller decides that).
class DownloadPieces : public std::enable_shared_from_this<DownloadPieces> {
public:
    static constexpr Milliseconds kStalledAfter = std::chrono::seconds(60);

    using Notify = std::function<void(const std::string& notice)>;

    // `notify` shows a notice ("Downloaded to <path>" or "Download failed: ...").
    explicit DownloadPieces(Notify notify);

    // Takes one message of the kinds above from a document of `origin` at `pageAddress`.
    void take(Json message, const std::string& origin, const std::string& pageAddress);

    // The page went away or the web view with it: every download under way stops, its
    // temporary file is removed, and no notice is shown for it.
    void discardAll();

    // No more notices at all (the screen is gone); downloads under way are discarded.
    void close();

    // Downloads under way.
    std::size_t active() const { return transfers_.size(); }

    // One download under way as the user sees it: its name as the page gave it, the bytes taken
    // so far and the size the page announced.
    struct Progress {
        std::string key;
        std::string fileName;
        std::uint64_t received = 0;
        std::uint64_t size = 0;
    };
    std::vector<Progress> underWay() const;
    // Called whenever a download begins, advances or ends.
    void setOnChange(std::function<void()> onChange) { onChange_ = std::move(onChange); }
    // The user stops a download: its file goes, the rest of its pieces are dropped, and the
    // notice says it was cancelled. False when no download with this key is under way.
    bool cancel(const std::string& key);

private:
    enum class PieceEncoding { text, base64, bytes };
    struct Transfer;
    void begin(Json& message, const std::string& key, const std::string& origin, const std::string& pageAddress);
    void piece(Json& message, const std::string& key);
    void end(const std::string& key);
    // Ends the download with this notice, its file removed.
    void stop(const std::shared_ptr<Transfer>& transfer, const std::string& notice);
    void fail(const std::shared_ptr<Transfer>& transfer, const std::string& reason);
    void forget(const std::shared_ptr<Transfer>& transfer);
    void startWriting(const std::shared_ptr<Transfer>& transfer);
    // Starts the transfer's wait for its next message afresh; stopWaiting ends it.
    void awaitNext(const std::shared_ptr<Transfer>& transfer);
    static void stopWaiting(Transfer& transfer);
    Task<void> write(std::shared_ptr<Transfer> transfer);
    void notify(const std::string& notice);

    void changed();

    Notify notify_;
    std::function<void()> onChange_;
    std::map<std::string, std::shared_ptr<Transfer>> transfers_;
    // Downloads that failed or ended here: pieces still on their way are dropped without a notice.
    std::set<std::string> failed_;
};

}  // namespace veltrin::app::internal
