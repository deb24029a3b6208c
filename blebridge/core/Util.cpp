#include "blebridge/core/Util.h"

namespace iotBtWindows {

Util::Util(BleContext* context) : context(context) {}

Util::~Util() = default;

} // namespace iotBtWindows
