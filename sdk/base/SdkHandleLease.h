#pragma once

#include <cstdint>

namespace iotSdk {

struct SdkContext;
class SdkTarvexModule;
class SdkFlashUnit;
class SdkBridgeDevice;

enum class HandleKind : uint8_t { Module, Unit, Bridge };

// A handle an export call is using, counted as a call inside the handle's instance until the
// lease ends; the instance's release waits for every such call to leave before it frees
// anything. Made by SdkHandleRegistry::enter; an empty lease stands for an unknown handle.
class SdkHandleLease {
public:
    SdkHandleLease() = default;
    SdkHandleLease(SdkContext* context, void* object, HandleKind kind);
    ~SdkHandleLease() { leave(); }

    SdkHandleLease(SdkHandleLease&& other) noexcept;
    SdkHandleLease& operator=(SdkHandleLease&& other) noexcept;
    SdkHandleLease(const SdkHandleLease&) = delete;
    SdkHandleLease& operator=(const SdkHandleLease&) = delete;

    explicit operator bool() const { return instance != nullptr; }
    SdkContext* context() const { return instance; }
    HandleKind kind() const { return objectKind; }
    // The object behind the handle when it is of that kind; null otherwise.
    SdkTarvexModule* module() const;
    SdkFlashUnit* unit() const;
    SdkBridgeDevice* bridge() const;

private:
    void leave();

    SdkContext* instance = nullptr;
    void* object = nullptr;
    HandleKind objectKind = HandleKind::Module;
};

} // namespace iotSdk
