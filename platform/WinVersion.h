#pragma once

// The Windows version test: VerifyVersionInfoW with a condition mask from VerSetConditionMask.
// On Windows these are the system's own calls. Elsewhere the answer comes from a simulated
// version, Windows 10.0 unless a test sets another one (setSimulatedWindowsVersion, or for a
// whole process the environment variable KV_SIM_WINDOWS_VERSION, "6.3" for Windows 8.1).

#if defined(_WIN32)
#include <windows.h>

namespace iotSdk::win {
using ::OSVERSIONINFOEXW;
using ::VerifyVersionInfoW;
using ::VerSetConditionMask;
} // namespace iotSdk::win

#else

#include <cstdint>

namespace iotSdk::win {

using BYTE = uint8_t;
using WORD = uint16_t;
using DWORD = uint32_t;
using ULONGLONG = uint64_t;
using BOOL = int;
using WCHAR = char16_t;

struct OSVERSIONINFOEXW {
    DWORD dwOSVersionInfoSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    WCHAR szCSDVersion[128];
    WORD wServicePackMajor;
    WORD wServicePackMinor;
    WORD wSuiteMask;
    BYTE wProductType;
    BYTE wReserved;
};
static_assert(sizeof(OSVERSIONINFOEXW) == 284, "layout of the Windows version record");

// Type bits of a version test.
constexpr DWORD VER_MINORVERSION = 0x0000001;
constexpr DWORD VER_MAJORVERSION = 0x0000002;
constexpr DWORD VER_BUILDNUMBER = 0x0000004;
constexpr DWORD VER_PLATFORMID = 0x0000008;
constexpr DWORD VER_SERVICEPACKMINOR = 0x0000010;
constexpr DWORD VER_SERVICEPACKMAJOR = 0x0000020;
constexpr DWORD VER_SUITENAME = 0x0000040;
constexpr DWORD VER_PRODUCT_TYPE = 0x0000080;

// Conditions.
constexpr BYTE VER_EQUAL = 1;
constexpr BYTE VER_GREATER = 2;
constexpr BYTE VER_GREATER_EQUAL = 3;
constexpr BYTE VER_LESS = 4;
constexpr BYTE VER_LESS_EQUAL = 5;

// Adds the condition for every type bit of typeMask to the mask (three bits per type).
ULONGLONG VerSetConditionMask(ULONGLONG conditionMask, DWORD typeMask, BYTE condition);
// Non-zero when the running (simulated) version passes every test of typeMask. Major, minor
// and service-pack major are compared as one version number, most significant first.
BOOL VerifyVersionInfoW(OSVERSIONINFOEXW* versionInfo, DWORD typeMask, ULONGLONG conditionMask);

// The version that VerifyVersionInfoW compares against; 10.0 with service pack 0 by default.
void setSimulatedWindowsVersion(DWORD major, DWORD minor, WORD servicePackMajor = 0);

} // namespace iotSdk::win

#endif
