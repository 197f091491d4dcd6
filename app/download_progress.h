#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/widgets/framework.h"

namespace veltrin::app::internal {

// One download under way as the window shows it.
struct DownloadUnderWay {
    std::string name;  // as the server or page gave it
    std::uint64_t received = 0;
    std::optional<std::uint64_t> total;
    std::function<void()> cancel;
};

// "Downloading orders.xlsx: 45%" where the size is known, "Downloading orders.xlsx: 3.2 MB"
// where it is not, the name made safe to show.
std::string downloadProgressText(const DownloadUnderWay& download);

// The downloads under way, one row each (a few; the rest counted), each with its Cancel, in a
// bar above the page like the other questions, so nothing of the page covers it.
class DownloadProgressBar : public StatelessWidget {
public:
    static constexpr std::size_t kShownRows = 3;
    explicit DownloadProgressBar(std::vector<DownloadUnderWay> downloads) : downloads(std::move(downloads)) {}
    const std::vector<DownloadUnderWay> downloads;
    WidgetRef build(BuildContext& context) const override;
};

}  // namespace veltrin::app::internal
