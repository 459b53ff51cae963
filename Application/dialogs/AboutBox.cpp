/*
 * Shows the program's version and build with the libraries in use. The constructor gathers the
 * library texts once, and both the description for screen readers and paintContent() draw on that
 * list. The texts are painted rather than held in child widgets; layOut() keeps the OK button in
 * the lower right corner.
 */
#include "AboutBox.h"

#include "LibraryVersions.h"
#include "net/HttpLibraryVersion.h"

#include <QPainter>
#include <QPushButton>
#include <QtGlobal>

namespace fv::ui {

AboutBox::AboutBox(QWidget* owner, const QIcon& icon, const DisplayMetrics& metrics, const QFont& font)
    : DialogFrame(owner, metrics, font, QStringLiteral("About")), icon_(icon) {
    setHelpTopic(QStringLiteral("#About"));
    // qVersion() names the Qt library loaded at run time, which may differ from the one compiled
    // against.
    libraries_ << QStringLiteral("Qt %1").arg(QString::fromLatin1(qVersion()))
               << QString::fromStdString(HttpLibraryVersion());
    for (const std::string& library : PlatformLibraryVersions())
        libraries_ << QString::fromStdString(library);
    // What the box says, for screen readers.
    setAccessibleDescription(kVersionText + QStringLiteral(", ") + kBuildText + QStringLiteral(". Uses ") +
                             libraries_.join(QStringLiteral("; ")));
    ok_ = createButton(QStringLiteral("OK"), 55);
    ok_->setDefault(true);
    connect(ok_, &QPushButton::clicked, this, [this] { done(0); });
}

void AboutBox::layOut() {
    ok_->move(width() - S(60), height() - S(42));
}

void AboutBox::paintContent(QPainter& painter) {
    const int w = width();
    const int h = height();
    icon_.paint(&painter, QRect(w / 2 - S(90), S(40), S(32), S(32)));
    QFont name = controlFont();
    name.setPixelSize(S(20));
    painter.setFont(name);
    painter.setPen(Qt::black);
    painter.drawText(QRect(QPoint(w / 2 - S(45), S(38)), QPoint(w, h)), Qt::AlignLeft | Qt::AlignTop, kVersionText);

    drawLabel(painter, S(10), S(85), QStringLiteral("Uses:"));
    int y = S(102);
    for (const QString& library : libraries_) {
        painter.setFont(controlFont());
        painter.drawText(QRect(S(20), y, w - S(25), S(32)), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, library);
        // Measured with the same font, width and wrapping as the drawing above, so an entry that
        // wraps onto a second line pushes the next one down by two lines instead of being painted
        // over.
        y += painter.boundingRect(QRect(S(20), y, w - S(25), S(32)), Qt::AlignLeft | Qt::TextWordWrap, library).height();
    }

    QFont build = controlFont();
    build.setPixelSize(S(12));
    painter.setFont(build);
    painter.drawText(QRect(0, 0, w - S(2), h - S(2)), Qt::AlignRight | Qt::AlignBottom, kBuildText);
}

} // namespace fv::ui
