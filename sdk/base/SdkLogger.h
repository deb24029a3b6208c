#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace iotSdk {

struct SdkContext;

// Diagnostic lines. The sink discards them, so a line is built only for a sink that keeps it:
// logNumber and logBytes format nothing while keepsLines() is false.
class SdkLogger {
public:
    explicit SdkLogger(SdkContext* context) : context(context) {}

    // Whether the sink keeps what it is given; the SDK's sink keeps nothing.
    static constexpr bool keepsLines() { return false; }

    void log(std::string_view text) {
        if (keepsLines()) {
            write(std::string(text));
        }
    }
    void logNumber(std::string_view text, uint64_t n) {
        if (keepsLines()) {
            write(std::string(text) + std::to_string(n));
        }
    }
    void logBytes(std::string_view text, size_t count, const uint8_t* bytes) {
        if (keepsLines()) {
            writeBytes(text, count, bytes);
        }
    }

    SdkContext* context;

private:
    // The sink.
    void write(std::string line);
    void writeBytes(std::string_view text, size_t count, const uint8_t* bytes);
};

} // namespace iotSdk
