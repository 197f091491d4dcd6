/*
 * Draws progress indicators for work of unknown length. The picture is computed from the frame's
 * time alone, with no state kept between frames: time is reduced to a place in a repeating cycle,
 * eased into head and tail positions, and painted as bars or an arc.
 */
#include <cmath>

#include "engine/material/material.h"

namespace veltrin::material {

namespace {

// y of a CSS-style cubic Bézier easing (0,0)-(x1,y1)-(x2,y2)-(1,1) at x.
double cubicEase(double x1, double y1, double x2, double y2, double x) {
    if (x <= 0) return 0;
    if (x >= 1) return 1;
    auto coord = [](double a, double b, double t) {
        return 3 * a * (1 - t) * (1 - t) * t + 3 * b * (1 - t) * t * t + t * t * t;
    };
    // The curve gives x and y for a parameter t, so the t that belongs to x is found by halving
    // [0, 1] 40 times, down to about 1e-12. This needs x to rise steadily with t, which holds for
    // x1 and x2 within 0 to 1.
    double lo = 0, hi = 1, t = x;
    for (int i = 0; i < 40; ++i) {
        t = (lo + hi) / 2;
        if (coord(x1, x2, t) < x)
            lo = t;
        else
            hi = t;
    }
    return coord(y1, y2, t);
}

// Progress through [begin, end] of the cycle, eased.
double interval(double cycle, double begin, double end, double x1, double y1, double x2, double y2) {
    return cubicEase(x1, y1, x2, y2, std::clamp((cycle - begin) / (end - begin), 0.0, 1.0));
}

constexpr double kLinearPeriodMs = 1800;
constexpr double kCircularTurnMs = 1333;

}  // namespace

LinearSegments linearIndeterminateAt(Milliseconds time) {
    double cycle = std::fmod(static_cast<double>(time.count()), kLinearPeriodMs) / kLinearPeriodMs;
    constexpr double p = kLinearPeriodMs;
    // At 900 ms the first head is at 1 and its tail is (900 - 333) / 750 = 0.756 through its
    // interval, before easing, while the second pair is still at 0. At the end of the cycle all
    // four reach 1, so both segments are empty and the jump back to 0 can't be seen.
    return LinearSegments{
        interval(cycle, 0, 750 / p, 0.2, 0.0, 0.8, 1.0),
        interval(cycle, 333 / p, (333 + 750) / p, 0.4, 0.0, 1.0, 1.0),
        interval(cycle, 1000 / p, (1000 + 567) / p, 0.0, 0.0, 0.65, 1.0),
        interval(cycle, 1267 / p, (1267 + 533) / p, 0.10, 0.0, 0.45, 1.0),
    };
}

namespace {
WidgetRef busyProgress(WidgetRef indicator) {
    return make<Semantics>(SemanticsProperties(SemanticsRole::progress).asBusy(), std::move(indicator));
}
}  // namespace

WidgetRef linearProgressIndicator(double height, Color indicator, Color track) {
    return busyProgress(make<CustomPaint>(
        Size{-1, height},
        [indicator, track](Canvas& canvas, const Rect& r, Milliseconds time) {
            canvas.fillRect(r, track);
            auto s = linearIndeterminateAt(time);
            auto segment = [&](double head, double tail) {
                if (head <= tail) return;
                canvas.fillRect({r.x + tail * r.width, r.y, (head - tail) * r.width, r.height}, indicator);
            };
            segment(s.head1, s.tail1);
            segment(s.head2, s.tail2);
        },
        true));
}

WidgetRef circularProgressIndicator(BuildContext& context) {
    const Color color(themeOf(context).colors.primary);
    return busyProgress(make<CustomPaint>(
        Size{kCircularIndicatorSize, kCircularIndicatorSize},
        [color](Canvas& canvas, const Rect& r, Milliseconds time) {
            double ms = static_cast<double>(time.count());
            double turn = std::fmod(ms, kCircularTurnMs) / kCircularTurnMs;
            // The arc's head runs ahead in the first half of a turn, its tail catches up in the
            // second; the whole arc also rotates, so it never stands still.
            double head = cubicEase(0.4, 0.0, 0.2, 1.0, std::min(1.0, turn * 2));
            double tail = cubicEase(0.4, 0.0, 0.2, 1.0, std::max(0.0, turn * 2 - 1));
            constexpr double minSweep = 0.05, maxSweep = 0.75;
            // At the end of a turn the tail falls from 1 to 0, which alone would throw the arc
            // back by 0.75 - 0.05 = 0.7 of a circle. Adding 0.7 for each finished turn keeps its
            // start continuous.
            double turns = std::floor(ms / kCircularTurnMs);
            double rotation = ms / 2222.0 * 2 * M_PI + turns * (maxSweep - minSweep) * 2 * M_PI - M_PI / 2;
            double start = rotation + tail * (maxSweep - minSweep) * 2 * M_PI;
            double sweep = (minSweep + (head - tail) * (maxSweep - minSweep)) * 2 * M_PI;
            double radius = (r.width - kCircularIndicatorStroke) / 2;
            canvas.strokeArc(r.center(), radius, start, sweep, kCircularIndicatorStroke, color);
        },
        true));
}

}  // namespace veltrin::material
