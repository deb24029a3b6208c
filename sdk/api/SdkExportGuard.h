#pragma once

#include <utility>

namespace iotSdk {

// Runs an export's body; nothing it throws leaves the export (the fallback is returned).
template <typename Result, typename Body>
Result guardedExport(Result fallback, Body&& body) noexcept {
    try {
        return std::forward<Body>(body)();
    } catch (...) {
        return fallback;
    }
}

template <typename Body>
void guardedExport(Body&& body) noexcept {
    try {
        std::forward<Body>(body)();
    } catch (...) {
    }
}

} // namespace iotSdk
