// Readiness of the item tasks: the line and the unit's pacing gap must both have passed.
#include <algorithm>

#include "sdk/model/SdkFlashUnit.h"
#include "sdk/model/Slot.h"
#include "sdk/runtime/TaskConfigUpdate.h"
#include "sdk/runtime/TaskConfigValidate.h"
#include "sdk/runtime/TaskConfigWrite.h"

namespace iotSdk {

TaskConfigUpdate::TaskConfigUpdate(SdkFlashUnit* unit, Slot* lockSlot, Slot* slot)
    : TaskConfig(unit, lockSlot, slot) {
    type = code(TaskType::ConfigUpdate);
    commandIndex = slot != nullptr ? slot->itemId : -1;
}

bool TaskConfigUpdate::isReadyAt(TimePoint now, TimePoint lastExchange, Duration hold) const {
    const SdkFlashUnit* u = unit();
    return isDueAt(now, lastExchange, hold, u != nullptr ? u->readGap : Duration::zero());
}

bool TaskConfigWrite::isReadyAt(TimePoint now, TimePoint lastExchange, Duration hold) const {
    const SdkFlashUnit* u = unit();
    return isDueAt(now, lastExchange, hold, u != nullptr ? u->writeGap : Duration::zero());
}

bool TaskConfigValidate::isReadyAt(TimePoint now, TimePoint lastExchange, Duration hold) const {
    const SdkFlashUnit* u = unit();
    return isDueAt(now, lastExchange, hold,
                   u != nullptr ? std::max(u->readGap, u->writeGap) : Duration::zero());
}

} // namespace iotSdk
