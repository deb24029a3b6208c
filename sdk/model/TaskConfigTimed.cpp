// Readiness of the tasks that name a unit: the line and the unit's pacing gap must both have
// passed. It lives with the units because it reads their pacing state.
#include <algorithm>

#include "sdk/base/TaskConfigUpdate.h"
#include "sdk/base/TaskConfigValidate.h"
#include "sdk/base/TaskConfigWrite.h"
#include "sdk/model/SdkFlashUnit.h"
#include "sdk/model/Slot.h"

namespace iotSdk {

bool Task::isDueAt(TimePoint now, TimePoint lastExchange, Duration hold, Duration unitDelay) const {
    const TimePoint lineFree = lastExchange + hold;
    const SdkFlashUnit* unit = asPointer<SdkFlashUnit>(d);
    if (unit == nullptr) {
        return lineFree < now;
    }
    const TimePoint unitFree = unit->pacingStart + unitDelay;
    return std::max(lineFree, unitFree) < now;
}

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
