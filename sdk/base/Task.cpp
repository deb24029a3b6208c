#include "sdk/base/Task.h"

namespace iotSdk {

bool Task::isReadyAt(TimePoint now, TimePoint lastExchange, Duration hold) const {
    return lastExchange + hold < now;
}

} // namespace iotSdk
