#include "FitTextWithEllipsis.h"

#include <QFontMetrics>

namespace fv::ui {

QString FitTextWithEllipsis(const QFontMetrics& metrics, const QString& text, int width) {
    static const QString kEllipsis = QStringLiteral("...");
    if (text.isEmpty())
        return {};
    const int room = width - metrics.horizontalAdvance(kEllipsis);
    if (metrics.horizontalAdvance(text) <= room)
        return text;
    // A longer start of the text is never narrower: the shortest start that does not fit is found by
    // halving, the cut goes before its last character.
    qsizetype fits = 0;
    qsizetype tooLong = text.size();
    while (tooLong - fits > 1) {
        const qsizetype middle = fits + (tooLong - fits) / 2;
        if (metrics.horizontalAdvance(text.left(middle)) <= room)
            fits = middle;
        else
            tooLong = middle;
    }
    qsizetype cut = fits;
    while (cut > 0 && text[cut - 1] == QLatin1Char(' '))
        --cut;
    return text.left(cut) + kEllipsis;
}

} // namespace fv::ui
