#pragma once

namespace iotSdk {

// Linear value of a power in tenths of a stop, truncated to one decimal below 100.
double valueFromFStop(double tenths);
// Tenths of a stop of a linear value, not rounded.
double fStopFromValue(double value);

} // namespace iotSdk
