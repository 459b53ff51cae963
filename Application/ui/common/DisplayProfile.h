#pragma once

#include "store/DisplayMetrics.h"
#include "store/ScreenProfiles.h"

#include <QSize>
#include <QString>

namespace fv::ui {

// The handheld screen the main window stands for, chosen by FEEDVOLTA_PROFILE: its size, the pixel
// density it reports, and the metrics that follow from them.
struct DisplayProfile {
    QString name;
    QSize size;
    int dpi = 96;
    DisplayMetrics metrics;
};

// The screen of that name (store/ScreenProfiles.h). An empty or unknown name gives vga; known is false
// for an unknown one.
DisplayProfile ProfileNamed(const QString& name, bool* known = nullptr);

// The profile of FEEDVOLTA_PROFILE; an unknown name is reported on stderr and vga is used.
DisplayProfile ProfileFromEnvironment();

} // namespace fv::ui
