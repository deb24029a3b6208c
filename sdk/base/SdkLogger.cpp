#include "sdk/base/SdkLogger.h"

#include "sdk/base/SdkBytes.h"

namespace iotSdk {

void SdkLogger::log(std::string text) { (void)text; }

void SdkLogger::logNumber(std::string text, uint64_t n) { log(text + std::to_string(n)); }

void SdkLogger::logBytes(std::string text, size_t count, const uint8_t* bytes) {
    log(text + bytesToHex(count, bytes));
}

} // namespace iotSdk
