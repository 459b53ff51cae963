/*
 * Collects a run's failed channels and turns them into one message, which stays empty for an
 * automatic run or one without failures.
 */
#include "RefreshFailureReport.h"

#include "ui/common/StringTable.h"

#include <cstddef>

namespace fv::ui {
namespace {

// A message box taller than the screen hides its button: the rest is only counted.
constexpr std::size_t kListedFailures = 8;

} // namespace

void RefreshFailureReport::begin(bool automatic) {
    failures_.clear();
    automatic_ = automatic;
}

void RefreshFailureReport::add(const std::u16string& title, const std::u16string& reason) {
    failures_.push_back({QString::fromStdU16String(title), QString::fromStdU16String(reason)});
}

QString RefreshFailureReport::takeMessage() {
    QString message;
    if (!automatic_ && !failures_.empty()) {
        message = text(Text::ChannelsFailed);
        // Ten failures give eight paragraphs and a last one counting the other 2. Title and reason
        // go in with one arg call, so a "%2" inside a title stays as it is.
        for (std::size_t i = 0; i < failures_.size() && i < kListedFailures; ++i)
            message += QStringLiteral("\n\n%1: %2").arg(failures_[i].title, failures_[i].reason);
        if (failures_.size() > kListedFailures)
            message += QStringLiteral("\n\n") + text(Text::MoreChannelsFailed).arg(failures_.size() - kListedFailures);
    }
    failures_.clear();
    return message;
}

} // namespace fv::ui
