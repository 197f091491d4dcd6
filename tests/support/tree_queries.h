#pragma once

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "engine/widgets/basic.h"
#include "engine/widgets/view.h"

namespace veltrin::testkit {

// Elements of the live tree whose widget has type W (in paint order), optionally filtered.
template <typename W, typename Pred>
std::vector<Element*> findAll(View& view, Pred pred) {
    std::vector<Element*> out;
    view.visitAll([&](Element& e) {
        if (auto* w = dynamic_cast<const W*>(&e.widget()); w && pred(*w)) out.push_back(&e);
    });
    return out;
}
template <typename W>
std::vector<Element*> findAll(View& view) {
    return findAll<W>(view, [](const W&) { return true; });
}

inline Element* findText(View& view, const std::string& text) {
    auto found = findAll<Text>(view, [&](const Text& t) { return t.text == text; });
    return found.empty() ? nullptr : found.front();
}

inline Element* findTextStartingWith(View& view, const std::string& prefix) {
    auto found = findAll<Text>(view, [&](const Text& t) { return t.text.rfind(prefix, 0) == 0; });
    return found.empty() ? nullptr : found.front();
}

inline std::vector<Element*> findIcons(View& view, char32_t codepoint) {
    return findAll<Icon>(view, [&](const Icon& i) { return i.codepoint == codepoint; });
}

// The first live state of type S, or null.
template <typename S>
S* findState(View& view) {
    S* found = nullptr;
    view.visitAll([&](Element& e) {
        if (auto* se = dynamic_cast<StatefulElement*>(&e); se && !found) found = dynamic_cast<S*>(&se->state());
    });
    return found;
}

// Whether some pixel of the last frame inside the rectangle has exactly this colour.
template <typename Backend>
bool anyPixel(const Backend& backend, const Rect& r, std::uint32_t argb, int step = 1) {
    // Counted in whole steps: a floating-point counter can miss or repeat the last row.
    const int rows = static_cast<int>(std::ceil(r.height / step));
    const int columns = static_cast<int>(std::ceil(r.width / step));
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < columns; ++column)
            if (backend.pixel(r.x + column * step, r.y + row * step) == argb) return true;
    return false;
}

}  // namespace veltrin::testkit
