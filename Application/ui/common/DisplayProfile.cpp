/*
 * Converts a screen profile from the store into the Qt types the window works with, looked up by a
 * given name or by the name the environment supplies.
 */
#include "DisplayProfile.h"

#include <cstdio>

namespace fv::ui {

DisplayProfile ProfileNamed(const QString& name, bool* known) {
    const ScreenProfile& screen = ScreenProfileNamed(name.toStdString(), known);
    DisplayProfile profile;
    profile.name = QString::fromLatin1(screen.name.data(), static_cast<qsizetype>(screen.name.size()));
    profile.size = QSize(screen.width, screen.height);
    profile.dpi = screen.dpi;
    profile.metrics = MetricsOf(screen);
    return profile;
}

DisplayProfile ProfileFromEnvironment() {
    const std::string_view name = ScreenProfileNameFromEnvironment();
    bool known = false;
    DisplayProfile profile = ProfileNamed(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())), &known);
    // The fallback is already in profile here, so this only reports it. The length is passed along
    // because a string_view need not end in a null character.
    if (!known)
        std::fprintf(stderr, "feedVolta: unknown FEEDVOLTA_PROFILE \"%.*s\" (qvga, vga, square, landscape); using vga\n",
                     static_cast<int>(name.size()), name.data());
    return profile;
}

} // namespace fv::ui
