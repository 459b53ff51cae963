#include "SharedFont.h"

#include <QApplication>
#include <QFile>
#include <QFontDatabase>

namespace fv::ui {
namespace {

// Only the regular face of fonts-wine: its bold file has strokes as thin as the regular ones, so bold
// unread channels and items would not stand out. Without it the bold face is drawn emboldened.
constexpr const char* kWineTahoma = "/usr/share/wine/fonts/tahoma.ttf";

void RegisterTahomaOnce() {
    static const bool registered = [] {
        // The list of installed families, not hasFamily: that also resolves aliases, which costs a tenth of
        // the start-up and would take a face merely substituted for Tahoma as Tahoma.
        if (!QFontDatabase::families().contains(QStringLiteral("Tahoma")) &&
            QFile::exists(QString::fromLatin1(kWineTahoma)))
            QFontDatabase::addApplicationFont(QString::fromLatin1(kWineTahoma));
        return true;
    }();
    (void)registered;
}

} // namespace

QFont SharedFont(const DisplayMetrics& metrics, int height, bool bold) {
    RegisterTahomaOnce();
    QFont font;
    font.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans")});
    font.setPixelSize(Scale(metrics, height));
    font.setBold(bold);
    return font;
}

void UseSharedFontEverywhere(const DisplayMetrics& metrics) {
    QApplication::setFont(SharedFont(metrics));
}

} // namespace fv::ui
