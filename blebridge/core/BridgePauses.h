#pragma once

#include <chrono>

namespace iotBtWindows {

// The fixed pauses of the bridge library: how long the calling thread waits so that a bridge
// and the platform can settle. Every such wait of the library is one of these.
struct BridgePauses {
    using Ms = std::chrono::milliseconds;

    // Each half of the pause around a change of the current bridge, and of a restart.
    static constexpr Ms settle{500};
    // Before, between and after the two packets of a split radio frame.
    static constexpr Ms packet{25};
    // Before the poll byte that follows a frame.
    static constexpr Ms poll{5};

    // Blocks the calling thread for one pause. Each bridge library links it from a file of its
    // own (BridgePauses.cpp), which a test copy of a library may replace.
    static void pause(Ms duration);
};

} // namespace iotBtWindows
