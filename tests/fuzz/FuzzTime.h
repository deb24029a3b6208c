#pragma once

// The virtual time of the fuzz targets that drive the worker: the core's clock and its link
// pauses are the target's own (FuzzTime.cpp stands in for both). A pause moves the clock on
// and returns at once, and a wait for the radio line moves it to the line's end, so every input
// runs as fast as its work allows and takes the same course whatever the machine's load.

#include "sdk/base/SdkClock.h"

namespace iotSdk {
class SdkRxTxThread;
}

namespace fuzzTime {

// Moves the virtual clock on.
void advance(iotSdk::Duration duration);
// Moves it on by a millisecond, and further while the worker's radio line is held: the time a
// worker turn waits and takes.
void advanceUntilFree(iotSdk::SdkRxTxThread& worker);

} // namespace fuzzTime
