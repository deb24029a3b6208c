#include "blebridge/core/BridgePauses.h"

#include <thread>

namespace iotBtWindows {

void BridgePauses::pause(Ms duration) { std::this_thread::sleep_for(duration); }

} // namespace iotBtWindows
