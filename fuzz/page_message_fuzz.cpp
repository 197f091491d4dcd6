// The receiver's whole decision on a page's message: any bytes, as JSON or as text, from a
// trusted or another origin. Only a trusted page's download is saved; every notice says what
// happened in a bounded text.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "download_decision.h"

using namespace veltrin::app::internal;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    // The first byte picks the sender and whether the rest arrives as text or as a value.
    const std::uint8_t how = data[0];
    const std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
    static const std::string origins[] = {"https://erp.example.com", "https://example.com", "https://evil.test", "null",
                                          ""};
    const std::string& origin = origins[how % 5];
    const bool trusted = how % 5 < 2;
    Json message = (how & 0x80) ? Json(rest) : Json::parse(rest, nullptr, false);
    if (message.is_discarded()) message = Json(rest);
    static const TrustedOrigins application(VELTRIN_HOME_URL, VELTRIN_TRUSTED_ORIGINS);
    const PageMessageDecision decision = decidePageMessage(std::move(message), origin, application);
    using Action = PageMessageDecision::Action;
    if (decision.action == Action::save) {
        if (!trusted || !decision.download.is_object() || decision.download.value("type", "") != "download")
            std::abort();
        // What the file would be called, as the receiver works it out.
        (void)downloadFileName(decision.download, NameRules::win32());
    }
    if (decision.action == Action::notify) {
        if (decision.notice.empty() || decision.notice.size() > 1000) std::abort();
        if (!trusted && decision.notice.rfind("Download refused: ", 0) != 0) std::abort();
    }
    return 0;
}
