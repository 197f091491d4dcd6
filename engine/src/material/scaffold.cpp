/*
 * Shows a page body with short notices over its bottom edge, one at a time. New notices usually
 * wait in a queue; showNext() moves the front one on screen and starts a timer that calls it
 * again, until the queue is empty and the bar disappears. Notices of the same kind can replace or
 * merge with one another, so repeats don't pile up.
 */
#include "engine/material/material.h"

namespace veltrin::material {

namespace {
// A full-width bar at the page's bottom edge with one text. Paints above native child views,
// so it covers the web page.
class NoticeBar : public RenderWidget {
public:
    NoticeBar(Text text, Color background) : text(std::make_shared<Text>(std::move(text))), background(background) {}
    std::shared_ptr<Text> text;
    Color background;
    static constexpr double kMinHeight = 48;
    static constexpr double kHorizontalPadding = 16;
    static constexpr double kVerticalPadding = 14;

    std::vector<WidgetRef> children() const override { return {text}; }
    Size layout(RenderElement& self, const BoxConstraints& c) const override {
        double width = c.hasBoundedWidth() ? c.maxWidth : 0;
        auto& label = *self.children()[0];
        Size t = label.layout(BoxConstraints{0, std::max(0.0, width - 2 * kHorizontalPadding), 0, kInfinity});
        // A text 20 high gives 20 + 28 = 48, just the minimum, and one 40 high gives 68. A lower
        // text is centered in the 48.
        double height = std::max(kMinHeight, t.height + 2 * kVerticalPadding);
        label.setOffset({kHorizontalPadding, (height - t.height) / 2});
        return c.constrain({width, height});
    }
    void paint(RenderElement& self, PaintContext& context, Offset origin) const override {
        context.canvas().fillRect({origin.x, origin.y, self.size().width, self.size().height}, background);
        self.paintChildren(context, origin);
    }
    bool paintsAboveNativeViews() const override { return true; }
    std::optional<SemanticsProperties> semantics(const RenderElement&) const override {
        return SemanticsProperties(SemanticsRole::status, text->text).mergingDescendants();
    }
};
}  // namespace

std::unique_ptr<State> Scaffold::createState() const { return std::make_unique<ScaffoldState>(); }

// The search starts at context itself and goes up to the nearest match; callers must expect null
// when there is none.
ScaffoldState* ScaffoldState::of(BuildContext& context) {
    for (Element* e = &context; e; e = e->parent())
        if (auto* se = dynamic_cast<StatefulElement*>(e))
            if (auto* s = dynamic_cast<ScaffoldState*>(&se->state())) return s;
    return nullptr;
}

void ScaffoldState::showNotice(std::string text, std::string kind) {
    if (!kind.empty()) {
        // currentKind_ keeps its old value after the bar has gone, so current_ is checked too. The
        // new text takes over at once for a full duration; the old timer must be cancelled first,
        // or it would cut that short.
        if (current_ && currentKind_ == kind) {
            if (timer_) EventLoop::current().cancelTimer(timer_);
            timer_ = 0;
            queue_.push_front({std::move(text), std::move(kind)});
            showNext();
            return;
        }
        for (auto& waiting : queue_)
            if (waiting.kind == kind) {
                // The waiting notice keeps its place in the queue and only its text changes.
                waiting.text = std::move(text);
                return;
            }
    }
    enqueue({std::move(text), std::move(kind)});
}

void ScaffoldState::showMergedNotice(std::string text, std::string kind, NoticeSummary summary) {
    // Merges only into a waiting notice; one on screen stays as it is. The first call counts as 1,
    // so the second asks summary for 2.
    for (auto& waiting : queue_)
        if (waiting.merging && waiting.kind == kind) {
            ++waiting.merged;
            waiting.text = summary ? summary(waiting.merged) : std::move(text);
            return;
        }
    enqueue({std::move(text), std::move(kind), 1, true});
}

void ScaffoldState::enqueue(Waiting notice) {
    queue_.push_back(std::move(notice));
    // The oldest waiting notice gives way when the queue is too long; the one on screen doesn't
    // count.
    if (queue_.size() > kMaxWaitingNotices) queue_.pop_front();
    if (!current_) showNext();
}

void ScaffoldState::showNext() {
    if (!mounted()) return;
    if (queue_.empty()) {
        setState([&] { current_.reset(); });
        return;
    }
    Waiting next = std::move(queue_.front());
    queue_.pop_front();
    currentKind_ = std::move(next.kind);
    setState([&] { current_ = std::move(next.text); });
    timer_ = EventLoop::current().startTimer(kNoticeDuration, [this] {
        timer_ = 0;
        showNext();
    });
}

void ScaffoldState::dispose() {
    // The timer's callback uses this state, so it mustn't fire after disposal.
    if (timer_) EventLoop::current().cancelTimer(timer_);
    timer_ = 0;
}

WidgetRef ScaffoldState::build(BuildContext& context) {
    const auto& theme = themeOf(context);
    std::vector<Stack::Item> layers{{widget().body, 0, 0, true}};
    if (current_) {
        TextStyle style = theme.text.bodyMedium;
        style.color = Color(theme.colors.onInverseSurface);
        layers.push_back({make<NoticeBar>(Text(*current_, style), Color(theme.colors.inverseSurface)), 0, 1, false});
    }
    return make<ColoredBox>(theme.scaffoldBackground, make<Stack>(std::move(layers)));
}

}  // namespace veltrin::material
