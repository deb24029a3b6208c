#include "sdk/transport/LinkPauses.h"

#include <thread>

namespace iotSdk {

void LinkPauses::pause(Ms duration) { std::this_thread::sleep_for(duration); }

} // namespace iotSdk
