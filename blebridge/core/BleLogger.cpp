#include "blebridge/core/BleLogger.h"

#include <cstdio>

namespace iotBtWindows {

void BleLogger::log(const std::string& line) {
    std::fprintf(stderr, "kvIotBle: %s\n", line.c_str());
}

} // namespace iotBtWindows
