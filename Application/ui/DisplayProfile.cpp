/*
 * Turns a screen name from the environment into a size, a density and the metrics computed from
 * them. A name missing from the table gives the first entry, with a message on stderr unless the
 * name was empty.
 */
#include "DisplayProfile.h"

#include <cstdio>

namespace fv::ui {
namespace {

// One screen the window can stand for: its name in FEEDVOLTA_PROFILE, its size and its density.
struct ScreenEntry {
    const char* name;
    int width;
    int height;
    int dpi;
};

// The first entry is the fallback. The message in ProfileFromEnvironment spells out these names
// and calls vga the default, so change both together.
constexpr ScreenEntry kScreens[] = {
    {"vga", 480, 640, 192},
    {"qvga", 240, 320, 96},
    {"square", 240, 240, 96},
    {"landscape", 320, 240, 96},
};

DisplayProfile ProfileOf(const ScreenEntry& screen) {
    DisplayProfile profile;
    profile.name = QString::fromLatin1(screen.name);
    profile.size = QSize(screen.width, screen.height);
    profile.dpi = screen.dpi;
    profile.metrics = ComputeDisplayMetrics(screen.width, screen.height, screen.dpi);
    return profile;
}

} // namespace

DisplayProfile ProfileNamed(const QString& name, bool* known) {
    for (const ScreenEntry& screen : kScreens) {
        // The match is exact and case-sensitive: "QVGA" is unknown and gives vga.
        if (name == QLatin1String(screen.name)) {
            if (known != nullptr)
                *known = true;
            return ProfileOf(screen);
        }
    }
    if (known != nullptr)
        *known = name.isEmpty();
    return ProfileOf(kScreens[0]);
}

DisplayProfile ProfileFromEnvironment() {
    const QString name = qEnvironmentVariable("FEEDVOLTA_PROFILE");
    bool known = false;
    DisplayProfile profile = ProfileNamed(name, &known);
    if (!known)
        std::fprintf(stderr, "feedVolta: unknown FEEDVOLTA_PROFILE \"%s\" (qvga, vga, square, landscape); using vga\n",
                     name.toLocal8Bit().constData());
    return profile;
}

} // namespace fv::ui
