#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "sdk/api/SdkHostCalls.h"
#include "sdk/base/TaskConfigReceive.h"
#include "sdk/base/TaskConfigUpdate.h"
#include "sdk/base/TaskConfigValidate.h"
#include "sdk/base/TaskConfigWrite.h"
#include "sdk/base/TaskInit.h"
#include "sdk/base/TaskInsert.h"
#include "sdk/base/TaskScan.h"
#include "sdk/base/TaskStatus.h"
#include "sdk/base/TaskTrigger.h"

namespace iotSdk {
namespace {

class BareTask : public Task {
public:
    void accept(HandlableTask*) override {}
};

TEST(TaskModel, DefaultTaskStartsUnset) {
    BareTask task;
    EXPECT_EQ(task.type, 0xFFFFFFFFu);
    EXPECT_EQ(task.subtype, 0u);
    EXPECT_EQ(task.a, 0);
    EXPECT_EQ(task.b, 0);
    EXPECT_EQ(task.c, 0);
    EXPECT_EQ(task.d, 0);
    EXPECT_EQ(task.commandIndex, -1);
    EXPECT_TRUE(task.pending.empty());
    EXPECT_FALSE(task.persistent);
}

TEST(TaskModel, BaseRuleIsStrictlyAfterTheHold) {
    BareTask task;
    const TimePoint last = clockNow();
    const Duration hold = millis(20);
    EXPECT_FALSE(task.isReadyAt(last + hold, last, hold));              // equal to now: not yet
    EXPECT_TRUE(task.isReadyAt(last + hold + Duration(1), last, hold)); // one tick later
    EXPECT_FALSE(task.isReadyAt(last, last, hold));
}

TEST(TaskModel, ItemTasksWithoutUnitFollowTheBaseRule) {
    const TimePoint last = clockNow();
    const Duration hold = millis(200);
    TaskConfigWrite write(nullptr, nullptr, nullptr, 1);
    TaskConfigUpdate update(nullptr, nullptr, nullptr);
    TaskConfigValidate validate(nullptr);
    for (Task* task : std::initializer_list<Task*>{&write, &update, &validate}) {
        EXPECT_FALSE(task->isReadyAt(last + hold, last, hold)) << task->type;
        EXPECT_TRUE(task->isReadyAt(last + hold + Duration(1), last, hold)) << task->type;
    }
}

TEST(TaskModel, ReceiveInitInsertStatusAreAlwaysReady) {
    const TimePoint last = clockNow();
    const Duration hold = millis(1500);
    TaskConfigReceive receive(0, nullptr);
    TaskInit init(6, 0, 0, 0);
    TaskInsert insert(2, 0, 0, 0, 0);
    TaskStatus status(1, 0, 0, 0, 0);
    for (Task* task : std::initializer_list<Task*>{&receive, &init, &insert, &status}) {
        EXPECT_TRUE(task->isReadyAt(last, last, hold)) << task->type;
    }
    TaskScan scan(0, 0, 0);
    TaskTrigger trigger(0, 1, 0);
    EXPECT_FALSE(scan.isReadyAt(last, last, hold));
    EXPECT_FALSE(trigger.isReadyAt(last, last, hold));
}

TEST(TaskModel, ClassesCarryTheirTypeAndScansTheScanCommand) {
    struct Case {
        std::unique_ptr<Task> task;
        uint32_t type;
    };
    Case cases[] = {
        {std::make_unique<TaskConfigReceive>(0, nullptr), 0},
        {std::make_unique<TaskConfigUpdate>(nullptr, nullptr, nullptr), 1},
        {std::make_unique<TaskConfigWrite>(nullptr, nullptr, nullptr, 0), 2},
        {std::make_unique<TaskConfigValidate>(nullptr), 3},
        {std::make_unique<TaskInit>(6, 0, 0, 0), 4},
        {std::make_unique<TaskInsert>(0, 0, 0, 0, 0), 6},
        {std::make_unique<TaskScan>(5, 0, 0), 7},
        {std::make_unique<TaskStatus>(1, 0, 0, 0, 0), 8},
        {std::make_unique<TaskTrigger>(0, 1, 0), 9},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.task->type, c.type);
    }
    for (uint32_t step = 0; step <= 8; ++step) {
        EXPECT_EQ(TaskScan(step, 0, 0, 0, 0).commandIndex, 19);
    }
    TaskInit init(13, 0, 0, 77); // four-argument form: c stays 0
    EXPECT_EQ(init.c, 0);
    EXPECT_EQ(init.d, 77);
    TaskTrigger single(0, 0, 5, 99);
    EXPECT_EQ(single.c, 0);
    EXPECT_EQ(single.d, 99);
}

TEST(TaskModel, MessagesBuildTasksOnlyForTheTaskTypes) {
    const int32_t built[] = {4, 6, 7, 8, 9};
    for (int32_t type : built) {
        std::unique_ptr<Task> task(SdkHostCalls::buildTask(type, 3, 1, 2, 3, 4));
        ASSERT_NE(task, nullptr) << type;
        EXPECT_EQ(task->type, static_cast<uint32_t>(type));
        EXPECT_EQ(task->subtype, 3u);
        EXPECT_EQ(task->a, 1);
        EXPECT_EQ(task->b, 2);
        EXPECT_EQ(task->c, 3);
        EXPECT_EQ(task->d, 4);
    }
    const int32_t refused[] = {0, 1, 2, 3, 5, 10, 12, -1, -9};
    for (int32_t type : refused) {
        EXPECT_EQ(SdkHostCalls::buildTask(type, 0, 0, 0, 0, 0), nullptr) << type;
    }
}

TEST(TaskModelUnderSanitizer, ReceivedBytesAreCopiedAndFreedWithAnUnrunTask) {
    // Under AddressSanitizer a leak, a second free or a read past the copy fails the run. A
    // frame that fits inside the task and a longer one with a buffer of its own.
    for (size_t length : {size_t{0}, size_t{8}, TaskConfigReceive::kInlineCapacity,
                          TaskConfigReceive::kInlineCapacity + 1, size_t{300}}) {
        std::vector<uint8_t> frame(length);
        for (size_t i = 0; i < length; ++i) {
            frame[i] = static_cast<uint8_t>(i * 7 + 1);
        }
        auto* task = new TaskConfigReceive(length, frame.data());
        std::fill(frame.begin(), frame.end(), 0); // the task holds its own copy
        ASSERT_EQ(task->receivedLength, length);
        ASSERT_NE(task->receivedBytes, nullptr);
        for (size_t i = 0; i < length; ++i) {
            ASSERT_EQ(task->receivedBytes[i], static_cast<uint8_t>(i * 7 + 1)) << length;
        }
        disposeTask(task);

        TaskConfigReceive released(length, nullptr);
        for (size_t i = 0; i < length; ++i) {
            ASSERT_EQ(released.receivedBytes[i], 0) << length; // no bytes given: zeros
        }
        released.releaseBytes();
        EXPECT_EQ(released.receivedBytes, nullptr);
        EXPECT_EQ(released.receivedLength, 0u);
        released.releaseBytes(); // and once more from the destructor: nothing left to free
    }
}

TEST(TaskModel, PersistentTasksSurviveDispose) {
    auto* task = new TaskScan(5, 0, 0);
    task->persistent = true;
    disposeTask(task);
    EXPECT_EQ(task->subtype, 5u); // still alive
    delete task;
}

} // namespace
} // namespace iotSdk
