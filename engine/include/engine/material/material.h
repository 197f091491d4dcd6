#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/event_loop.h"
#include "engine/material/color_scheme.h"
#include "engine/widgets/basic.h"
#include "engine/widgets/element_owner.h"
#include "engine/widgets/input.h"

namespace veltrin::material {

// Type scale entries used by the components (Roboto).
struct TextTheme {
    TextStyle bodyMedium, bodySmall, labelLarge, titleLarge;
};

struct ThemeData {
    ColorScheme colors;
    Color scaffoldBackground{0xFFFFFFFF};
    TextTheme text;
    Milliseconds animationDuration{200};  // theme changes
    // Material 3, light, from the generated scheme.
    static ThemeData light(Color scaffoldBackground);
};

// Makes a theme available to everything below it.
class ThemeScope : public RenderWidget {
public:
    ThemeScope(std::shared_ptr<const ThemeData> data, WidgetRef child)
        : data(std::move(data)), child(std::move(child)) {}
    std::shared_ptr<const ThemeData> data;
    WidgetRef child;
    std::vector<WidgetRef> children() const override { return {child}; }
    Size layout(RenderElement& self, const BoxConstraints& constraints) const override;
};

// The theme of the nearest ThemeScope above the context, or the default light theme.
const ThemeData& themeOf(BuildContext& context);

// The application's root: title, theme, locale and its one home screen.
class MaterialApp : public StatelessWidget {
public:
    MaterialApp(std::string title, std::shared_ptr<const ThemeData> theme, WidgetRef home)
        : title(std::move(title)), theme(std::move(theme)), home(std::move(home)) {}
    std::string title;
    std::shared_ptr<const ThemeData> theme;
    WidgetRef home;
    std::string locale = "en-US";  // the only locale
    bool showDebugBanner = false;
    WidgetRef build(BuildContext& context) const override;
};

// A page: its body, and a notice bar at its bottom edge.
class Scaffold : public StatefulWidget {
public:
    explicit Scaffold(WidgetRef body) : body(std::move(body)) {}
    WidgetRef body;
    std::unique_ptr<State> createState() const override;
};

class ScaffoldState : public StateOf<Scaffold> {
public:
    // How long a notice stays before it closes by itself.
    static constexpr Milliseconds kNoticeDuration{4000};

    // At most this many notices wait; beyond it the oldest waiting one goes, so a page that
    // makes notices in a loop cannot keep the window busy for hours.
    static constexpr std::size_t kMaxWaitingNotices = 8;

    // Gives the text that stands for `count` notices of one kind merged into one.
    using NoticeSummary = std::function<std::string(std::size_t count)>;

    // Shows a text notice; notices that come while one shows wait their turn. A notice with a
    // kind takes the place of one of the same kind that shows or waits (a newer zoom level
    // over the last one), so quick repeats do not pile up.
    void showNotice(std::string text, std::string kind = {});
    // Shows a notice of a kind whose repeats are merged, not replaced: while one of the kind
    // waits, it becomes summary(n) for the n notices it stands for ("3 downloads failed"). One
    // that already shows stays as it is.
    void showMergedNotice(std::string text, std::string kind, NoticeSummary summary);
    std::optional<std::string> currentNotice() const { return current_; }
    std::size_t queuedNotices() const { return queue_.size(); }

    void dispose() override;
    WidgetRef build(BuildContext& context) override;

    // The scaffold above a context; null when there is none.
    static ScaffoldState* of(BuildContext& context);

private:
    void showNext();
    std::optional<std::string> current_;
    std::string currentKind_;
    struct Waiting {
        std::string text;
        std::string kind;
        std::size_t merged = 1;  // how many notices of a merging kind it stands for
        bool merging = false;
    };
    void enqueue(Waiting notice);
    std::deque<Waiting> queue_;
    TimerId timer_ = 0;
};

// A round 40 x 40 button with a 24 px icon and an optional tooltip.
class IconButton : public StatefulWidget {
public:
    IconButton(char32_t icon, Color color, std::string tooltip, std::function<void()> onPressed)
        : icon(icon), color(color), tooltip(std::move(tooltip)), onPressed(std::move(onPressed)) {}
    char32_t icon;
    Color color;
    std::string tooltip;
    std::function<void()> onPressed;
    std::unique_ptr<State> createState() const override;

    static constexpr double kSize = 40;
    static constexpr double kIconSize = 24;
};

// A fully rounded button in the primary colour with a text label.
class FilledButton : public StatefulWidget {
public:
    FilledButton(std::string label, std::function<void()> onPressed)
        : label(std::move(label)), onPressed(std::move(onPressed)) {}
    std::string label;
    std::function<void()> onPressed;
    std::unique_ptr<State> createState() const override;

    static constexpr double kHeight = 40;
    static constexpr double kHorizontalPadding = 24;
};

// An indeterminate bar across its width.
WidgetRef linearProgressIndicator(double height, Color indicator, Color track);
// An indeterminate spinner in the theme's primary colour.
WidgetRef circularProgressIndicator(BuildContext& context);
class CircularProgressIndicator : public StatelessWidget {
public:
    WidgetRef build(BuildContext& context) const override { return circularProgressIndicator(context); }
};
inline constexpr double kCircularIndicatorSize = 48;
inline constexpr double kCircularIndicatorStroke = 4;

// Positions of the indeterminate linear animation at a time: two segments, each as
// [start, end] fractions of the width (empty when start >= end).
struct LinearSegments {
    double head1, tail1, head2, tail2;
};
LinearSegments linearIndeterminateAt(Milliseconds time);

// How long the pointer must rest on a control before its tooltip shows.
inline constexpr Milliseconds kTooltipWait{500};

}  // namespace veltrin::material
