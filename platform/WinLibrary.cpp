#include "platform/WinLibrary.h"

#if !defined(_WIN32)

#ifndef _GNU_SOURCE
#define _GNU_SOURCE
#endif
#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <mutex>

namespace iotSdk::win {

namespace {

thread_local DWORD lastError = kErrorSuccess;

std::mutex directoryMutex;
std::string directoryOverride;

std::string parentOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return std::string();
    }
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string resolved(const char* path) {
    char buffer[PATH_MAX];
    if (realpath(path, buffer) == nullptr) {
        return std::string();
    }
    return std::string(buffer);
}

// The directory of the binary (executable or shared library) that contains this function.
// The loader may have recorded that binary's path relative to the working directory of the
// moment it was loaded, so this is only right while that directory is current.
std::string ownDirectory() {
    Dl_info info{};
    link_map* map = nullptr;
    if (dladdr1(reinterpret_cast<void*>(&ownDirectory), &info, reinterpret_cast<void**>(&map),
                RTLD_DL_LINKMAP) == 0 ||
        map == nullptr) {
        return std::string();
    }
    std::string path;
    if (map->l_name == nullptr || map->l_name[0] == '\0') {
        // The main program: its link map carries no name.
        path = resolved("/proc/self/exe");
    } else {
        path = resolved(map->l_name);
    }
    return path.empty() ? std::string() : parentOf(path);
}

// The binary's directory as an absolute path, fixed while the binary is being loaded, before
// the host can change its working directory. A plain array, so it is filled before (and
// whatever the order of) the constructors of this file's other objects.
char directoryAtLoad[PATH_MAX] = {};

__attribute__((constructor)) void fixDirectoryAtLoad() {
    const std::string directory = ownDirectory();
    if (directory.size() < sizeof(directoryAtLoad)) {
        directory.copy(directoryAtLoad, directory.size());
        directoryAtLoad[directory.size()] = '\0';
    }
}

} // namespace

bool setLibraryDirectory(const std::string& directory) {
    if (!directory.empty() && directory[0] != '/') {
        return false;
    }
    std::lock_guard<std::mutex> lock(directoryMutex);
    directoryOverride = directory;
    return true;
}

std::string libraryDirectory() {
    {
        std::lock_guard<std::mutex> lock(directoryMutex);
        if (!directoryOverride.empty()) {
            return directoryOverride;
        }
    }
    return std::string(directoryAtLoad);
}

HMODULE LoadLibraryA(const char* fileName) {
    if (fileName == nullptr || fileName[0] == '\0') {
        lastError = kErrorInvalidParameter;
        return nullptr;
    }
    const std::string name(fileName);
    std::string path;
    if (name[0] == '/') {
        path = name;
    } else if (name.find('/') != std::string::npos) {
        // A relative path would depend on the working directory.
        lastError = kErrorInvalidParameter;
        return nullptr;
    } else {
        const std::string directory = libraryDirectory();
        if (directory.empty()) {
            lastError = kErrorModNotFound;
            return nullptr;
        }
        path = directory == "/" ? "/" + name : directory + "/" + name;
    }
    dlerror();
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        dlerror();
        lastError = kErrorModNotFound;
        return nullptr;
    }
    lastError = kErrorSuccess;
    return handle;
}

FARPROC GetProcAddress(HMODULE module, const char* name) {
    if (module == nullptr || name == nullptr) {
        lastError = kErrorInvalidParameter;
        return nullptr;
    }
    dlerror();
    void* symbol = dlsym(module, name);
    if (dlerror() != nullptr || symbol == nullptr) {
        lastError = kErrorProcNotFound;
        return nullptr;
    }
    lastError = kErrorSuccess;
    return reinterpret_cast<FARPROC>(symbol);
}

DWORD GetLastError() { return lastError; }

} // namespace iotSdk::win

#endif
