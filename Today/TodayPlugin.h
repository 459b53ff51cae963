#pragma once

#include "TodayItemInterface.h"

#include <QObject>

namespace fv::today {

// The library's one object, made when the host loads the library and destroyed when it unloads it. While
// the item is enabled and loaded it keeps the automatic refresh schedule itself (the service's
// notifications are cleared); when it goes it hands the schedule back to the notification service.
class TodayPlugin : public QObject, public TodayItemFactory {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID FV_TODAY_ITEM_FACTORY_IID)
    Q_INTERFACES(fv::today::TodayItemFactory)
  public:
    TodayPlugin();
    ~TodayPlugin() override;

    TodayItem* initializeCustomItem(TodayItemRecord& record, QWidget* host, TodayHostServices& services) override;
};

} // namespace fv::today
