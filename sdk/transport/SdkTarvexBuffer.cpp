#include "sdk/transport/SdkTarvexBuffer.h"

namespace iotSdk {

void SdkTarvexBuffer::init(size_t headerLength, const uint8_t* header, size_t commandOffset) {
    this->commandOffset = commandOffset;
    this->headerLength = headerLength < kCapacity ? headerLength : kCapacity;
    for (size_t i = 0; i < this->headerLength && header != nullptr; ++i) {
        frame[i] = header[i];
    }
    clearPayload();
}

uint8_t* SdkTarvexBuffer::data() { return frame; }

size_t SdkTarvexBuffer::size() const { return length; }

void SdkTarvexBuffer::setCommand(std::initializer_list<uint8_t> command) {
    size_t index = commandOffset;
    for (uint8_t byte : command) {
        if (index >= kCapacity) {
            break;
        }
        frame[index++] = byte;
    }
    clearPayload();
}

void SdkTarvexBuffer::appendBytes(size_t count, const uint8_t* bytes) {
    if (bytes == nullptr) {
        return;
    }
    for (size_t i = 0; i < count && length < kCapacity; ++i) {
        frame[length++] = bytes[i];
    }
}

void SdkTarvexBuffer::appendList(std::initializer_list<uint8_t> bytes) {
    appendBytes(bytes.size(), bytes.begin());
}

void SdkTarvexBuffer::clearPayload() {
    for (size_t i = headerLength; i < kCapacity; ++i) {
        frame[i] = 0;
    }
    length = headerLength;
}

} // namespace iotSdk
