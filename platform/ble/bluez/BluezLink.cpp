/*
 * Gives up the hold on a device path when its link object ends.
 */
#include "platform/ble/bluez/BluezLink.h"

#include "platform/ble/bluez/BluezWorld.h"

namespace iotBtWindows::ble::bluez {

BluezLink::~BluezLink() {
    // The path is copied because the job can run after this object is gone.
    BluezWorld::post([path = path_](BluezWorld& world) { world.release(path); });
}

} // namespace iotBtWindows::ble::bluez
