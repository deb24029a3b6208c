// The C entry points of the BlueZ face: one face per process at a time.

#include <cstdio>
#include <memory>
#include <mutex>
#include <string>

#include "sim/bluez/SimBluezFace.h"
#include "sim/bluez/kvSimBluez.h"

namespace {

std::mutex faceMutex;
std::unique_ptr<iotSdk::sim::SimBluezFace> face;

} // namespace

extern "C" {

__attribute__((visibility("default"))) int kvSimBluez_start(const char* address) {
    std::lock_guard<std::mutex> lock(faceMutex);
    if (face != nullptr) {
        std::fprintf(stderr, "kv studio bluez: the face runs already\n");
        return -1;
    }
    auto started = std::make_unique<iotSdk::sim::SimBluezFace>();
    std::string error;
    if (!started->start(address != nullptr ? address : "", &error)) {
        std::fprintf(stderr, "kv studio bluez: %s\n", error.c_str());
        return -1;
    }
    face = std::move(started);
    return 0;
}

__attribute__((visibility("default"))) void kvSimBluez_stop(void) {
    std::lock_guard<std::mutex> lock(faceMutex);
    face.reset();
}

} // extern "C"
