#include "sdk/base/SdkHandleLease.h"

#include "sdk/base/SdkContext.h"

namespace iotSdk {

SdkHandleLease::SdkHandleLease(SdkContext* context, void* object, HandleKind kind)
    : instance(context), object(object), objectKind(kind) {}

SdkHandleLease::SdkHandleLease(SdkHandleLease&& other) noexcept
    : instance(other.instance), object(other.object), objectKind(other.objectKind) {
    other.instance = nullptr;
    other.object = nullptr;
}

SdkHandleLease& SdkHandleLease::operator=(SdkHandleLease&& other) noexcept {
    if (this != &other) {
        leave();
        instance = other.instance;
        object = other.object;
        objectKind = other.objectKind;
        other.instance = nullptr;
        other.object = nullptr;
    }
    return *this;
}

void SdkHandleLease::leave() {
    if (instance != nullptr) {
        instance->callsInside.fetch_sub(1, std::memory_order_release);
        instance = nullptr;
        object = nullptr;
    }
}

SdkTarvexModule* SdkHandleLease::module() const {
    return objectKind == HandleKind::Module ? static_cast<SdkTarvexModule*>(object) : nullptr;
}

SdkFlashUnit* SdkHandleLease::unit() const {
    return objectKind == HandleKind::Unit ? static_cast<SdkFlashUnit*>(object) : nullptr;
}

SdkBridgeDevice* SdkHandleLease::bridge() const {
    return objectKind == HandleKind::Bridge ? static_cast<SdkBridgeDevice*>(object) : nullptr;
}

} // namespace iotSdk
