#pragma once

// Between the application's logical pixels (physical pixels divided by the view's ratio) and
// GTK's window units (physical pixels divided by the monitor's integer scale factor).
struct WindowUnits {
    double devicePixelRatio = 1;
    int scaleFactor = 1;
    int toGtk(double logical) const;
    double toLogical(int gtkUnits) const;
};
