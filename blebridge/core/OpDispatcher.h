#pragma once

#include <cstdint>

namespace iotBtWindows {

class OpTaskStatus;
class OpTaskScan;
class OpTaskInsert;
class OpTaskInit;

// Visitor over the four task classes.
class OpDispatcher {
public:
    virtual int32_t dispatchStatus(OpTaskStatus& task) = 0;
    virtual int32_t dispatchScan(OpTaskScan& task) = 0;
    virtual int32_t dispatchInsert(OpTaskInsert& task) = 0;
    virtual int32_t dispatchInit(OpTaskInit& task) = 0;

protected:
    ~OpDispatcher() = default;
};

} // namespace iotBtWindows
