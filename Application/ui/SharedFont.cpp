/*
 * Builds the shared font at a scaled pixel height, registering font files the first time if Tahoma
 * is not installed.
 */
#include "SharedFont.h"

#include <QFile>
#include <QFontDatabase>

namespace fv::ui {
namespace {

constexpr const char* kWineTahoma[] = {"/usr/share/wine/fonts/tahoma.ttf", "/usr/share/wine/fonts/tahomabd.ttf"};

void RegisterTahomaOnce() {
    // Runs at the first call, not at program start, because QFontDatabase needs the application
    // object to exist.
    static const bool registered = [] {
        if (QFontDatabase::hasFamily(QStringLiteral("Tahoma")))
            return true;
        for (const char* path : kWineTahoma) {
            if (QFile::exists(QString::fromLatin1(path)))
                QFontDatabase::addApplicationFont(QString::fromLatin1(path));
        }
        return true;
    }();
    (void)registered;
}

} // namespace

QFont SharedFont(const DisplayMetrics& metrics, int height, bool bold) {
    RegisterTahomaOnce();
    QFont font;
    font.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans")});
    // A pixel size keeps Qt from applying the screen's density on top of Scale.
    font.setPixelSize(Scale(metrics, height));
    font.setBold(bold);
    return font;
}

} // namespace fv::ui
