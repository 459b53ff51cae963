#include "TodayPlugin.h"

#include "TodayItemWindow.h"
#include "net/AutoUpdateSchedule.h"
#include "store/TodayItemSwitch.h"

namespace fv::today {

TodayPlugin::TodayPlugin() {
    if (IsTodayItemEnabled())
        clearAutoUpdate();
}

TodayPlugin::~TodayPlugin() {
    // The host may simply have been closed while the item stays enabled: the schedule goes back to the
    // service in either case, or no automatic refresh would come until the host ran again.
    returnScheduleToService(ReadSettingsFile());
}

TodayItem* TodayPlugin::initializeCustomItem(TodayItemRecord& record, QWidget* host, TodayHostServices& services) {
    if (!record.enabled)
        return nullptr;
    return new TodayItemWindow(host, services);
}

} // namespace fv::today
