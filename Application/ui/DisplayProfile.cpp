#include "DisplayProfile.h"

#include <cstdio>

namespace fv::ui {
namespace {

struct ProfileSpec {
    const char* name;
    int width;
    int height;
    int dpi;
};

constexpr ProfileSpec kProfiles[] = {
    {"vga", 480, 640, 192},
    {"qvga", 240, 320, 96},
    {"square", 240, 240, 96},
    {"landscape", 320, 240, 96},
};

DisplayProfile FromSpec(const ProfileSpec& spec) {
    DisplayProfile profile;
    profile.name = QString::fromLatin1(spec.name);
    profile.size = QSize(spec.width, spec.height);
    profile.dpi = spec.dpi;
    profile.metrics = ComputeDisplayMetrics(spec.width, spec.height, spec.dpi);
    return profile;
}

} // namespace

DisplayProfile ProfileNamed(const QString& name, bool* known) {
    for (const ProfileSpec& spec : kProfiles) {
        if (name == QLatin1String(spec.name)) {
            if (known != nullptr)
                *known = true;
            return FromSpec(spec);
        }
    }
    if (known != nullptr)
        *known = name.isEmpty();
    return FromSpec(kProfiles[0]);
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
