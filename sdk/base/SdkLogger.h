#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace iotSdk {

struct SdkContext;

// Diagnostic lines. The sink discards them; logNumber and logBytes format before handing over.
class SdkLogger {
public:
    explicit SdkLogger(SdkContext* context) : context(context) {}

    void log(std::string text);
    void logNumber(std::string text, uint64_t n);
    void logBytes(std::string text, size_t count, const uint8_t* bytes);

    SdkContext* context;
};

} // namespace iotSdk
