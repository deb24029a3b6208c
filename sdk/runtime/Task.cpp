#include "sdk/runtime/Task.h"

#include <algorithm>

#include "sdk/model/SdkFlashUnit.h"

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

bool Task::isReadyAt(TimePoint now, TimePoint lastExchange, Duration hold) const {
    return lastExchange + hold < now;
}

} // namespace iotSdk
