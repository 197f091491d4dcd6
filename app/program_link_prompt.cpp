/*
 * Words the question about a link that starts another program and lays it out as a PageBar; it
 * keeps no state, and each answer runs the callback given to the constructor.
 */
#include "program_link_prompt.h"

#include "engine/widgets/basic.h"
#include "page_bar.h"

namespace veltrin::app::internal {

std::string ProgramLinkPrompt::question(const std::string& scheme) {
    return "Open the program for " + scheme + ": links?";
}

std::string ProgramLinkPrompt::alwaysLabel(const std::string& origin) { return "Always allow for " + origin; }

WidgetRef ProgramLinkPrompt::build(BuildContext&) const {
    return make<PageBar>(
        question(scheme),
        std::vector<PageBar::Action>{{"Open", onOpen}, {"Cancel", onCancel}, {alwaysLabel(origin), onAlways}});
}

}  // namespace veltrin::app::internal
