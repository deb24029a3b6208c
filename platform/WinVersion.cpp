#include "platform/WinVersion.h"

#if !defined(_WIN32)

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace iotSdk::win {

namespace {

uint64_t pack(DWORD major, DWORD minor, WORD servicePackMajor) {
    return (uint64_t{major & 0xFFFFu} << 32) | (uint64_t{minor & 0xFFFFu} << 16) | servicePackMajor;
}

// 10.0, or the version that KV_SIM_WINDOWS_VERSION names as "major.minor" (a process that
// the tests start cannot call setSimulatedWindowsVersion). A value of another form is reported
// on stderr and ignored, so 10.0 holds: a library never ends the process that loads it, and
// the report comes before the host's first call, once per load.
uint64_t initialVersion() {
    constexpr unsigned kDefaultMajor = 10;
    constexpr unsigned kDefaultMinor = 0;
    const uint64_t fallback = pack(kDefaultMajor, kDefaultMinor, 0);
    const char* text = std::getenv("KV_SIM_WINDOWS_VERSION");
    if (text == nullptr || *text == '\0') {
        return fallback;
    }
    unsigned major = 0;
    unsigned minor = 0;
    char rest = 0;
    if (std::sscanf(text, "%u.%u%c", &major, &minor, &rest) != 2 || major > 0xFFFFu ||
        minor > 0xFFFFu) {
        std::fprintf(stderr,
                     "KorvaneSoftwareSdk: KV_SIM_WINDOWS_VERSION is '%s', not <major>.<minor> "
                     "(such as 6.3 for Windows 8.1 or 10.0); ignored, the Windows version stays "
                     "%u.%u\n",
                     text, kDefaultMajor, kDefaultMinor);
        return fallback;
    }
    return pack(major, minor, 0);
}

// Major, minor and service pack major in one word, so a reader never sees half an update.
std::atomic<uint64_t> simulatedVersion{initialVersion()};

int typeIndex(DWORD typeBit) {
    int index = 0;
    while (typeBit > 1) {
        typeBit >>= 1;
        ++index;
    }
    return index;
}

BYTE conditionOf(ULONGLONG mask, DWORD typeBit) {
    return static_cast<BYTE>((mask >> (3 * typeIndex(typeBit))) & 0x7u);
}

bool passes(uint64_t actual, uint64_t wanted, BYTE condition) {
    switch (condition) {
    case VER_EQUAL:
        return actual == wanted;
    case VER_GREATER:
        return actual > wanted;
    case VER_GREATER_EQUAL:
        return actual >= wanted;
    case VER_LESS:
        return actual < wanted;
    case VER_LESS_EQUAL:
        return actual <= wanted;
    default:
        return false;
    }
}

} // namespace

void setSimulatedWindowsVersion(DWORD major, DWORD minor, WORD servicePackMajor) {
    simulatedVersion.store(pack(major, minor, servicePackMajor));
}

ULONGLONG VerSetConditionMask(ULONGLONG conditionMask, DWORD typeMask, BYTE condition) {
    for (DWORD bit = 1; bit <= VER_PRODUCT_TYPE; bit <<= 1) {
        if ((typeMask & bit) != 0) {
            const int shift = 3 * typeIndex(bit);
            conditionMask &= ~(ULONGLONG{0x7} << shift);
            conditionMask |= ULONGLONG{condition & 0x7u} << shift;
        }
    }
    return conditionMask;
}

BOOL VerifyVersionInfoW(OSVERSIONINFOEXW* versionInfo, DWORD typeMask, ULONGLONG conditionMask) {
    constexpr DWORD kVersionBits = VER_MAJORVERSION | VER_MINORVERSION | VER_SERVICEPACKMAJOR;
    if (versionInfo == nullptr || versionInfo->dwOSVersionInfoSize != sizeof(OSVERSIONINFOEXW) ||
        typeMask == 0 || (typeMask & ~kVersionBits) != 0) {
        // Only the version fields are simulated.
        return 0;
    }
    const uint64_t actual = simulatedVersion.load();
    // Compare only the fields the test names, major first: the fields left out count as equal.
    uint64_t actualPart = 0;
    uint64_t wantedPart = 0;
    BYTE condition = 0;
    const struct {
        DWORD bit;
        int shift;
        DWORD wanted;
    } fields[3] = {{VER_MAJORVERSION, 32, versionInfo->dwMajorVersion},
                   {VER_MINORVERSION, 16, versionInfo->dwMinorVersion},
                   {VER_SERVICEPACKMAJOR, 0, versionInfo->wServicePackMajor}};
    for (const auto& field : fields) {
        if ((typeMask & field.bit) == 0) {
            continue;
        }
        actualPart |= ((actual >> field.shift) & 0xFFFFu) << field.shift;
        wantedPart |= uint64_t{field.wanted & 0xFFFFu} << field.shift;
        if (condition == 0) {
            condition = conditionOf(conditionMask, field.bit);
        }
    }
    return passes(actualPart, wantedPart, condition) ? 1 : 0;
}

} // namespace iotSdk::win

#endif
