#pragma once

// Loading a shared library by file name and finding its exports: the Windows calls on Windows,
// a small equivalent over dlopen elsewhere.

#if defined(_WIN32)
#include <windows.h>

namespace iotSdk::win {
using ::FARPROC;
using ::GetLastError;
using ::GetProcAddress;
using ::HMODULE;
using ::LoadLibraryA;
} // namespace iotSdk::win

#else

#include <cstdint>
#include <string>

namespace iotSdk::win {

using DWORD = uint32_t;
using HMODULE = void*;
using FARPROC = void (*)();

constexpr DWORD kErrorSuccess = 0;
constexpr DWORD kErrorInvalidParameter = 87;
constexpr DWORD kErrorModNotFound = 126;
constexpr DWORD kErrorProcNotFound = 127;

// Loads the library. A bare file name is looked up only in the library directory (by default
// the directory of the binary that holds this code, made absolute while that binary was being
// loaded, so a later change of the working directory does not move it; never a search path);
// an absolute path is loaded as it stands; any other relative path is refused. Null on
// failure, with the reason in GetLastError.
HMODULE LoadLibraryA(const char* fileName);
// The address of an export, or null (GetLastError then gives kErrorProcNotFound).
FARPROC GetProcAddress(HMODULE module, const char* name);
// The reason of the calling thread's last failed call above, or kErrorSuccess.
DWORD GetLastError();

// The directory that bare file names are loaded from; an empty text restores the default.
// Only an absolute directory is accepted; false otherwise.
bool setLibraryDirectory(const std::string& directory);
// The directory bare file names are currently loaded from (empty when it cannot be found).
std::string libraryDirectory();

} // namespace iotSdk::win

#endif
