#include "sdk/base/SdkLogger.h"

#include "sdk/base/SdkBytes.h"

namespace iotSdk {

void SdkLogger::write(std::string line) { (void)line; }

void SdkLogger::writeBytes(std::string_view text, size_t count, const uint8_t* bytes) {
    write(std::string(text) + bytesToHex(count, bytes));
}

} // namespace iotSdk
