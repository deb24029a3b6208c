#pragma once

#include <string>

namespace iotBtWindows {

// Diagnostics of the library: one line each, to the process's standard error.
class BleLogger {
public:
    static void log(const std::string& line);
};

} // namespace iotBtWindows
