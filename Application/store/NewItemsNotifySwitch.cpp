/*
 * Reads and writes one machine-wide registry flag that counts as on unless a stored value of 0 can
 * be read.
 */
#include "NewItemsNotifySwitch.h"

#include "StorageLocation.h"
#include "registry/Registry.h"

#include <cstdint>

namespace fv {

bool NotifiesAboutNewItems() {
    std::uint32_t on = 1;
    return !GetDword(RegistryRoot::LocalMachine, kProgramKey, kNotifyNewItemsValue, on) || on != 0;
}

bool SetNotifiesAboutNewItems(bool on) {
    return SetDword(RegistryRoot::LocalMachine, kProgramKey, kNotifyNewItemsValue, on ? 1 : 0);
}

} // namespace fv
