/*
 * Shortens a text to a pixel width by dropping characters from its end and adding three dots.
 */
#include "FitTextWithEllipsis.h"

#include <QFontMetrics>

namespace fv::ui {

QString FitTextWithEllipsis(const QFontMetrics& metrics, const QString& text, int width) {
    static const QString kEllipsis = QStringLiteral("...");
    if (text.isEmpty())
        return {};
    const int ellipsisWidth = metrics.horizontalAdvance(kEllipsis);
    for (qsizetype length = 1; length <= text.size(); ++length) {
        // The dots are counted for the full text too: 95 pixels of text in a width of 100 are cut
        // when the dots take 10.
        if (metrics.horizontalAdvance(text.left(length)) + ellipsisWidth <= width)
            continue;
        qsizetype cut = length - 1;
        while (cut > 0 && text[cut - 1] == QLatin1Char(' '))
            --cut;
        return text.left(cut) + kEllipsis;
    }
    return text;
}

} // namespace fv::ui
