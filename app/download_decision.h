#pragma once

#include <string>

#include "download_receiver.h"
#include "trusted_origins.h"

namespace veltrin::app::internal {

// What the shell does with one message a page posted: nothing, save the download it carries, or
// show a notice at once (a refusal, or a failure the page itself reports).
struct PageMessageDecision {
    enum class Action { ignore, save, notify, piece };
    Action action = Action::ignore;
    Json download;       // for save and piece: the message map
    std::string notice;  // for notify: the whole notice text
};

// Decides on a message as the web view delivered it (a value, or the JSON text of one) from a
// document of `origin`. Download messages ("type" "download") are saved, page-side failures
// ("type" "downloadFailed", with "fileName" and "reason") become a failure notice, and either kind
// from an origin that is not trusted becomes a refusal notice. The messages of a download sent in
// pieces (download_pieces.h) from a trusted page are handed on as pieces; from any other page its
// begin is refused with the notice and the rest is ignored. Everything else is ignored, except
// that text which is not JSON from a trusted page is reported as a failed download. Never throws.
PageMessageDecision decidePageMessage(Json data, const std::string& origin, const TrustedOrigins& trusted);

// Decides on a download the web view itself started (a server's attachment, a link the page
// bridge left alone) while a document of `origin` showed: the same rule as for page messages,
// so that only the web application's own pages put files into the Downloads folder. Save, or
// notify with the refusal notice.
PageMessageDecision decideWebViewDownload(const std::string& origin, const TrustedOrigins& trusted);

// "Download refused: <origin> is not a Veltrin Delivery page."
std::string refusedNotice(const std::string& origin);

// The text of a notice made from what a page wrote: control and invisible format characters
// become spaces or go, and it is cut at `maxBytes` (on a character boundary, with an ellipsis).
std::string noticeSafeText(const std::string& text, std::size_t maxBytes);
// How much of a file name a notice shows.
inline constexpr std::size_t kMaxShownNameBytes = 120;

}  // namespace veltrin::app::internal
