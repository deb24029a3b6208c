#pragma once

// Test-side access to a fake BLE library that the SDK has loaded.

#include <dlfcn.h>

#include <string>

#include "sdk/SdkVersion.h"
#include "support/fakeble/FakeBleRecord.h"

namespace fakeBle {

inline std::string win10Name() {
    return std::string("KorvaneSoftwareBleWin10-") + iotSdk::kSdkVersion + ".dll";
}
inline std::string win8Name() {
    return std::string("KorvaneSoftwareBleWin8-") + iotSdk::kSdkVersion + ".dll";
}

// The handle of the library at directory/fileName if the process has loaded it, else null.
inline void* loadedLibrary(const std::string& directory, const std::string& fileName) {
    const std::string path = directory + "/" + fileName;
    return dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
}

inline void* exportOf(void* library, const char* name) {
    return library != nullptr ? dlsym(library, name) : nullptr;
}

// The call record of a loaded fake library, or null.
inline Record* recordOf(void* library) {
    auto entry = reinterpret_cast<RecordEntry>(exportOf(library, "fakeBle_record"));
    return entry != nullptr ? entry() : nullptr;
}

inline FakeBridge* newBridge(void* library, uint8_t matchedProduct, const char* name) {
    auto entry = reinterpret_cast<NewBridgeEntry>(exportOf(library, "fakeBle_newBridge"));
    return entry != nullptr ? entry(matchedProduct, name) : nullptr;
}

} // namespace fakeBle
