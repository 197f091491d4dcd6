/*
 * Turns a list of running downloads into a stack of bars, with one line of text and one Cancel for
 * each row shown. The widget's build gets each line from downloadProgressText, which makes the
 * name safe first and then picks a percentage or a byte count. Nothing is kept between builds, so
 * the bar is as fresh as the list it was constructed with.
 */
#include "download_progress.h"

#include <cstdio>

#include "download_decision.h"
#include "download_file_names.h"
#include "engine/material/material.h"
#include "engine/widgets/basic.h"
#include "page_bar.h"

namespace veltrin::app::internal {

namespace {
constexpr std::size_t kMaxShownName = 120;

// Units are decimal: 999 prints as "999 bytes", 1000 as "1 kB" and 3200000 as "3.2 MB".
std::string sizeText(std::uint64_t bytes) {
    char text[32];
    if (bytes < 1000) {
        std::snprintf(text, sizeof text, "%llu bytes", static_cast<unsigned long long>(bytes));
    } else if (bytes < 1000ull * 1000) {
        std::snprintf(text, sizeof text, "%.0f kB", static_cast<double>(bytes) / 1000);
    } else if (bytes < 1000ull * 1000 * 1000) {
        std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / (1000 * 1000));
    } else {
        std::snprintf(text, sizeof text, "%.2f GB", static_cast<double>(bytes) / (1000.0 * 1000 * 1000));
    }
    return text;
}
}  // namespace

std::string downloadProgressText(const DownloadUnderWay& download) {
    const std::string name = noticeSafeText(_safeFileName(download.name), kMaxShownName);
    std::string text = "Downloading " + name + ": ";
    // A total of zero falls through to the byte count, which also keeps zero out of the division.
    if (download.total && *download.total > 0) {
        // Rounds down, so 999 of 1000 gives 99%; the cap holds 100% when more arrives than was
        // announced.
        const std::uint64_t percent = std::min<std::uint64_t>(100, download.received * 100 / *download.total);
        return text + std::to_string(percent) + "%";
    }
    return text + sizeText(download.received);
}

WidgetRef DownloadProgressBar::build(BuildContext& context) const {
    std::vector<WidgetRef> rows;
    for (std::size_t i = 0; i < downloads.size() && i < kShownRows; ++i)
        rows.push_back(make<PageBar>(downloadProgressText(downloads[i]),
                                     std::vector<PageBar::Action>{{"Cancel", downloads[i].cancel}}));
    // Five downloads give three rows and "and 2 more downloads".
    if (downloads.size() > kShownRows) {
        const auto& theme = material::themeOf(context);
        TextStyle style = theme.text.bodyMedium;
        style.color = Color(theme.colors.onSurface);
        const std::string more = "and " + std::to_string(downloads.size() - kShownRows) + " more downloads";
        rows.push_back(
            make<ColoredBox>(PageBar::kBackground,
                             make<Padding>(EdgeInsets::symmetric(16, 4), make<Text>(more, style, TextAlign::start))));
    }
    return column(std::move(rows), MainAxisSize::min, CrossAxisAlignment::stretch);
}

}  // namespace veltrin::app::internal
