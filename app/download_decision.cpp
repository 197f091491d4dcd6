/*
 * Sorts a page message or a web view download into ignore, save, notify or piece, and words the
 * notices for refusals and failures. The verdict rests on the arguments alone, and no state is
 * kept between calls. Text that came from a page goes through noticeSafeText() before it enters a
 * notice.
 */
#include "download_decision.h"

#include <algorithm>
#include <string_view>

#include "download_file_names.h"
#include "download_pieces.h"

namespace veltrin::app::internal {

namespace {

constexpr std::size_t kMaxReasonBytes = 300;

// A missing key and an entry that yields no text both come back as an empty string.
std::string textOf(const Json& map, const char* key) {
    auto entry = map.find(key);
    if (entry == map.end()) return {};
    return entryText(*entry).value_or(std::string());
}

}  // namespace

PageMessageDecision decideWebViewDownload(const std::string& origin, const TrustedOrigins& trusted) {
    PageMessageDecision decision;
    if (trusted.contains(origin)) {
        decision.action = PageMessageDecision::Action::save;
    } else {
        decision.action = PageMessageDecision::Action::notify;
        decision.notice = refusedNotice(origin);
    }
    return decision;
}

std::string refusedNotice(const std::string& origin) {
    // Only a web origin names a page the user could know: an engine's internal address says
    // nothing to the user and is not shown.
    const bool web = origin.starts_with("http://") || origin.starts_with("https://");
    // An origin of "null" gives "Download refused: a page of no known origin is not a Veltrin
    // Delivery page."
    const std::string who = !web ? std::string("a page of no known origin") : noticeSafeText(origin, kMaxReasonBytes);
    return "Download refused: " + who + " is not a Veltrin Delivery page.";
}

std::string noticeSafeText(const std::string& text, std::size_t maxBytes) {
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const std::size_t length = utf8SequenceLength(text, i);
        std::string_view character(text.data() + i, length);
        i += length;
        if (lead < 0x20 || lead == 0x7F) {
            out += ' ';
            continue;
        }
        if (isInvisibleFormatCharacter(character)) continue;
        // The check comes before the character is added, so none is split. With maxBytes 5,
        // "abcdé" stops at "abcd" because the two-byte é would make 6; the ellipsis is added on
        // top of the limit.
        if (out.size() + character.size() > maxBytes) {
            out += "\xE2\x80\xA6";  // U+2026
            break;
        }
        out += character;
    }
    return out;
}

PageMessageDecision decidePageMessage(Json data, const std::string& origin, const TrustedOrigins& trusted) {
    PageMessageDecision decision;
    const bool isTrusted = trusted.contains(origin);
    if (data.is_string()) {
        try {
            // One layer of text is unwrapped: JSON text that holds just another string is no
            // object and is ignored below.
            data = Json::parse(data.get_ref<const std::string&>());
        } catch (...) {
            // Text that is no JSON can be no download; only a page of ours hears about it.
            if (isTrusted) {
                decision.action = PageMessageDecision::Action::notify;
                decision.notice = "Download failed: " +
                                  noticeSafeText(describeDownloadFailure(std::current_exception()), kMaxReasonBytes);
            }
            return decision;
        }
    }
    if (!data.is_object()) return decision;
    auto type = data.find("type");
    if (type == data.end() || !type->is_string()) return decision;
    // This refers to text inside data, so it is read before data is moved into the decision.
    const std::string& kind = type->get_ref<const std::string&>();
    if (isDownloadPieceKind(kind)) {
        if (isTrusted) {
            decision.action = PageMessageDecision::Action::piece;
            decision.download = std::move(data);
        } else if (kind == kDownloadBegin) {
            decision.action = PageMessageDecision::Action::notify;
            decision.notice = refusedNotice(origin);
        }
        return decision;
    }
    if (kind != "download" && kind != "downloadFailed") return decision;
    if (!isTrusted) {
        decision.action = PageMessageDecision::Action::notify;
        decision.notice = refusedNotice(origin);
        return decision;
    }
    if (kind == "download") {
        decision.action = PageMessageDecision::Action::save;
        decision.download = std::move(data);
        return decision;
    }
    std::string reason = noticeSafeText(textOf(data, "reason"), kMaxReasonBytes);
    // Tested after the clean-up, so a reason made up of invisible characters alone also gets the
    // default sentence.
    if (reason.empty()) reason = "The page could not hand the file over.";
    const std::string name = textOf(data, "fileName");
    decision.action = PageMessageDecision::Action::notify;
    // An empty name is left out, because _safeFileName() would turn it into "download.bin", which
    // the page never named. With fileName "a/b.pdf" and reason "timeout" the notice reads
    // "Download failed: a_b.pdf: timeout".
    decision.notice = "Download failed: " +
                      (name.empty() ? std::string() : noticeSafeText(_safeFileName(name), kMaxShownNameBytes) + ": ") +
                      reason;
    return decision;
}

}  // namespace veltrin::app::internal
