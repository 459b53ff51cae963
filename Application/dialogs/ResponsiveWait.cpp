/*
 * Alternates done with event rounds of about 50 milliseconds, without an overall timeout.
 */
#include "ResponsiveWait.h"

#include <QCoreApplication>

namespace fv::ui {

void WaitResponsively(const std::function<bool()>& done, QEventLoop::ProcessEventsFlags events) {
    while (!done())
        QCoreApplication::processEvents(events, 50);
}

} // namespace fv::ui
