#include "sdk/base/SdkHandleRegistry.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "sdk/base/SdkContext.h"

namespace iotSdk {

namespace {
// Handles start well above small numbers, so that a count or an index a host passes by mistake
// names nothing; they stay positive as a Java long.
constexpr uint64_t kFirstHandle = uint64_t{1} << 32;
} // namespace

SdkHandleRegistry& SdkHandleRegistry::instance() {
    // Never destroyed: a Java host's worker thread runs until the process ends and may still
    // look handles up while static objects are torn down.
    static SdkHandleRegistry* registry = new SdkHandleRegistry();
    return *registry;
}

uint64_t SdkHandleRegistry::issue() {
    static std::atomic<uint64_t> next{kFirstHandle};
    return next.fetch_add(1, std::memory_order_relaxed);
}

void SdkHandleRegistry::add(uint64_t handle, void* object, HandleKind kind, SdkContext* context) {
    std::unique_lock lock(mutex);
    entries[handle] = Entry{object, kind, context};
}

void SdkHandleRegistry::remove(uint64_t handle) {
    std::unique_lock lock(mutex);
    entries.erase(handle);
}

const SdkHandleRegistry::Entry* SdkHandleRegistry::find(uint64_t handle) const {
    auto it = entries.find(handle);
    return it == entries.end() ? nullptr : &it->second;
}

SdkHandleLease SdkHandleRegistry::enter(uint64_t handle) const {
    std::shared_lock lock(mutex);
    const Entry* entry = find(handle);
    if (entry == nullptr || entry->context->retired) {
        return SdkHandleLease();
    }
    // Counted while the lock is held: a release that retires the instance afterwards sees it.
    entry->context->callsInside.fetch_add(1, std::memory_order_relaxed);
    return SdkHandleLease(entry->context, entry->object, entry->kind);
}

bool SdkHandleRegistry::retire(SdkContext* context) {
    std::unique_lock lock(mutex);
    if (context->retired) {
        return false;
    }
    context->retired = true;
    return true;
}

SdkContext* SdkHandleRegistry::retireModule(uint64_t handle) {
    std::unique_lock lock(mutex);
    const Entry* entry = find(handle);
    if (entry == nullptr || entry->kind != HandleKind::Module || entry->context->retired) {
        return nullptr;
    }
    entry->context->retired = true;
    return entry->context;
}

void SdkHandleRegistry::waitUntilLeft(const SdkContext* context) {
    // Export calls are short (a queue push, a value copy, at most one synchronous task), and a
    // release is rare: a short poll keeps the calls themselves free of any signalling.
    while (context->callsInside.load(std::memory_order_acquire) != 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

bool SdkHandleRegistry::isKind(uint64_t handle, HandleKind kind) const {
    std::shared_lock lock(mutex);
    const Entry* entry = find(handle);
    return entry != nullptr && entry->kind == kind;
}

SdkTarvexModule* SdkHandleRegistry::module(uint64_t handle) const {
    return static_cast<SdkTarvexModule*>(
        lookup(static_cast<int64_t>(handle), HandleKind::Module, nullptr));
}

void* SdkHandleRegistry::lookup(int64_t handle, HandleKind kind, const SdkContext* context) const {
    std::shared_lock lock(mutex);
    const Entry* entry = find(static_cast<uint64_t>(handle));
    if (entry == nullptr || entry->kind != kind ||
        (context != nullptr && entry->context != context)) {
        return nullptr;
    }
    return entry->object;
}

SdkFlashUnit* SdkHandleRegistry::unit(int64_t handle, const SdkContext* context) const {
    return static_cast<SdkFlashUnit*>(lookup(handle, HandleKind::Unit, context));
}

SdkBridgeDevice* SdkHandleRegistry::bridge(int64_t handle, const SdkContext* context) const {
    return static_cast<SdkBridgeDevice*>(lookup(handle, HandleKind::Bridge, context));
}

void SdkHandleRegistry::releaseContext(SdkContext* context, std::vector<SdkFlashUnit*>* units,
                                       std::vector<SdkBridgeDevice*>* bridges) {
    std::unique_lock lock(mutex);
    for (auto it = entries.begin(); it != entries.end();) {
        if (it->second.context != context) {
            ++it;
            continue;
        }
        if (it->second.kind == HandleKind::Unit && units != nullptr) {
            units->push_back(static_cast<SdkFlashUnit*>(it->second.object));
        } else if (it->second.kind == HandleKind::Bridge && bridges != nullptr) {
            bridges->push_back(static_cast<SdkBridgeDevice*>(it->second.object));
        }
        it = entries.erase(it);
    }
}

} // namespace iotSdk
