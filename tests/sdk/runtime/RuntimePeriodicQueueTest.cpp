#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sdk/base/Task.h"
#include "sdk/runtime/QueuePeriodic.h"

namespace iotSdk {
namespace {

// A task that only carries a name; the periodic queue never runs tasks itself.
class NamedTask : public Task {
public:
    explicit NamedTask(std::string name) : name(std::move(name)) {}
    void accept(HandlableTask*) override {}
    std::string name;
};

std::string nameOf(Task* task) {
    return task == nullptr ? "null" : static_cast<NamedTask*>(task)->name;
}

struct PeriodicFixture : ::testing::Test {
    NamedTask s0{"s0"}, s1{"s1"}, s2{"s2"}, f0{"f0"}, f1{"f1"}, f2{"f2"};
    std::vector<Task*> second{&s0, &s1, &s2};
    std::vector<Task*> first{&f0, &f1, &f2};
    QueuePeriodic queue;

    // Registers the two lists as the worker's startScan does: second, then first.
    void startScan() {
        queue.addQueue(&second);
        queue.addQueue(&first);
    }
    // One idle turn of the worker: run the current task, then move on; returns the task
    // that ran and the percent credited to its list.
    std::pair<std::string, int> turn() {
        Task* ran = queue.current();
        const int32_t list = queue.currentListIndex();
        queue.next();
        return {nameOf(ran), list < 0 ? -1 : queue.percents[static_cast<size_t>(list)]};
    }
};

TEST_F(PeriodicFixture, WorkedExampleRunOrderAndPercents) {
    startScan();
    EXPECT_EQ(queue.currentListIndex(), 1);
    const std::vector<std::pair<std::string, int>> expected = {
        {"f0", 0}, {"s0", 0}, {"f1", 50}, {"s1", 50}, {"f2", 100}, {"s2", 100}};
    for (const auto& step : expected) {
        EXPECT_EQ(turn(), step);
    }
    EXPECT_TRUE(queue.isCycleComplete());
    EXPECT_EQ(queue.progress(), 100);
    EXPECT_EQ(nameOf(queue.current()), "f0"); // and round again
}

TEST_F(PeriodicFixture, InsertedListIsServedAfterItsAnchor) {
    startScan();
    NamedTask u0{"u0"};
    std::vector<Task*> unit{&u0};
    queue.insertQueueAfter(&unit, &first); // position 2, at or above the current index 1
    EXPECT_EQ(queue.currentListIndex(), 2);
    EXPECT_EQ(queue.registeredLists(),
              (std::vector<QueuePeriodic::TaskList*>{&second, &first, &unit}));

    // Below the current index: the index stays.
    NamedTask v0{"v0"};
    std::vector<Task*> other{&v0};
    queue.insertQueueAfter(&other, &second);
    EXPECT_EQ(queue.currentListIndex(), 2);

    // An anchor that is not registered appends and raises the index.
    NamedTask w0{"w0"};
    std::vector<Task*> tail{&w0};
    std::vector<Task*> unknown;
    queue.insertQueueAfter(&tail, &unknown);
    EXPECT_EQ(queue.registeredLists().back(), &tail);
    EXPECT_EQ(queue.currentListIndex(), 3);
}

TEST_F(PeriodicFixture, AListAlreadyRegisteredIsNotAddedAgain) {
    startScan();
    NamedTask u0{"u0"};
    std::vector<Task*> unit{&u0};
    queue.insertQueueAfter(&unit, &first);
    turn();
    const int32_t index = queue.currentListIndex();
    // A second start of the scan and a second insertion of the unit's list change nothing.
    startScan();
    queue.insertQueueAfter(&unit, &second);
    EXPECT_EQ(queue.registeredLists(),
              (std::vector<QueuePeriodic::TaskList*>{&second, &first, &unit}));
    EXPECT_EQ(queue.currentListIndex(), index);
    EXPECT_EQ(turn().first, "s0");
    EXPECT_EQ(turn().first, "f0");
    EXPECT_EQ(turn().first, "u0");
    EXPECT_EQ(turn().first, "s1");
}

TEST_F(PeriodicFixture, AddAfterClearStartsAtTheNewList) {
    startScan();
    queue.clear();
    EXPECT_EQ(queue.currentListIndex(), -1);
    EXPECT_EQ(queue.progress(), 0);
    EXPECT_FALSE(queue.isCycleComplete());
    queue.addQueue(&first);
    EXPECT_EQ(queue.currentListIndex(), 0);
    queue.addQueue(&second);
    EXPECT_EQ(queue.currentListIndex(), 1);
}

TEST_F(PeriodicFixture, RestartBeginsAtTheFirstTaskOfListZero) {
    startScan();
    for (int i = 0; i < 4; ++i) {
        turn();
    }
    queue.restart();
    EXPECT_FALSE(queue.isCycleComplete());
    EXPECT_EQ(queue.progress(), 0);
    EXPECT_EQ(nameOf(queue.current()), "s0");
}

TEST_F(PeriodicFixture, NullAndEmptyListsAreNotRegistered) {
    std::vector<Task*> empty;
    std::vector<Task*> nulls{nullptr, nullptr};
    queue.addQueue(nullptr);
    queue.addQueue(&empty);
    queue.addQueue(&nulls);
    queue.insertQueueAfter(&empty, nullptr);
    EXPECT_EQ(queue.listCount(), 0u);
    EXPECT_EQ(queue.current(), nullptr);
    EXPECT_EQ(queue.next(), nullptr);
    queue.restart(); // on an empty queue: nothing to index
    EXPECT_EQ(queue.current(), nullptr);
}

TEST_F(PeriodicFixture, OneTaskListReaches100OnlyWhenEverythingCycled) {
    NamedTask only{"only"};
    std::vector<Task*> single{&only};
    queue.addQueue(&single);
    queue.addQueue(&first);
    std::vector<int> singlePercents;
    for (int i = 0; i < 8; ++i) {
        const auto [name, pct] = turn();
        if (name == "only") {
            singlePercents.push_back(pct);
        }
    }
    ASSERT_GE(singlePercents.size(), 3u);
    EXPECT_EQ(singlePercents[0], 0);
    EXPECT_EQ(singlePercents.back(), 100);
}

TEST_F(PeriodicFixture, NullEntriesAreSkipped) {
    NamedTask x{"x"};
    std::vector<Task*> sparse{nullptr, &x, nullptr};
    queue.addQueue(&sparse);
    EXPECT_EQ(nameOf(queue.current()), "x");
    queue.addQueue(&first);
    for (int i = 0; i < 10; ++i) {
        const auto [name, pct] = turn();
        EXPECT_NE(name, "null");
        (void)pct;
    }
}

TEST_F(PeriodicFixture, ListEmptiedByItsOwnerIsPassedOver) {
    NamedTask u0{"u0"}, u1{"u1"};
    std::vector<Task*> unit{&u0, &u1};
    startScan();
    queue.insertQueueAfter(&unit, &first);
    turn();
    unit.clear(); // the owner removed its last update task
    for (int i = 0; i < 12; ++i) {
        const auto [name, pct] = turn();
        EXPECT_NE(name, "u0");
        EXPECT_NE(name, "u1");
        EXPECT_NE(name, "null"); // the scan lists keep running
        (void)pct;
    }
    first.clear();
    second.clear();
    EXPECT_EQ(queue.current(), nullptr); // nothing left anywhere: no task, no division
    EXPECT_EQ(queue.next(), nullptr);
}

} // namespace
} // namespace iotSdk
