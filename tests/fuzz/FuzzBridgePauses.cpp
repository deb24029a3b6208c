// The fuzz copy of the bridge library pauses for no time: its fake platform needs none, and the
// core it serves runs on a virtual clock.
#include "blebridge/core/BridgePauses.h"

void iotBtWindows::BridgePauses::pause(Ms) {}
