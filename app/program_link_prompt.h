#pragma once

#include <functional>
#include <string>

#include "engine/widgets/framework.h"

namespace veltrin::app::internal {

// The question asked the first time a page of an origin would start the program for a scheme:
// a bar above the page with the question and its three answers. It takes no space in the page,
// so it can never cover, or be covered by, what the page shows.
class ProgramLinkPrompt : public StatelessWidget {
public:
    ProgramLinkPrompt(std::string scheme, std::string origin, std::function<void()> onOpen,
                      std::function<void()> onCancel, std::function<void()> onAlways)
        : scheme(std::move(scheme)),
          origin(std::move(origin)),
          onOpen(std::move(onOpen)),
          onCancel(std::move(onCancel)),
          onAlways(std::move(onAlways)) {}
    const std::string scheme, origin;
    const std::function<void()> onOpen, onCancel, onAlways;

    // "Open the program for mailto: links?"
    static std::string question(const std::string& scheme);
    // "Always allow for https://erp.example.com"
    static std::string alwaysLabel(const std::string& origin);

    WidgetRef build(BuildContext& context) const override;
};

}  // namespace veltrin::app::internal
