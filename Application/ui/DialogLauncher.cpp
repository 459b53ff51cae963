#include "DialogLauncher.h"

#include "StringTable.h"

#include <QMessageBox>

namespace fv::ui {

DialogLauncher::DialogLauncher(QWidget& owner, ChannelCatalogue& catalogue, AppSettings& settings)
    : owner_(owner), catalogue_(catalogue), settings_(settings) {}

bool DialogLauncher::available(std::uint16_t) const {
    return false;
}

DialogOutcome DialogLauncher::run(std::uint16_t, std::int32_t) {
    notAvailable();
    return {};
}

void DialogLauncher::help(const QString&) {
    notAvailable();
}

void DialogLauncher::notAvailable() {
    QMessageBox::information(&owner_, text(Text::Title), text(Text::NotAvailable));
}

} // namespace fv::ui
