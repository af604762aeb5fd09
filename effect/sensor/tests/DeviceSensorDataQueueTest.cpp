#include "effect/sensor/DeviceSensorDataQueue.h"

#include <gtest/gtest.h>

namespace {

VQE::GyroData gyro(double x) {
    VQE::GyroData g;
    g.x = x;
    return g;
}

TEST(DeviceSensorDataQueue, NearestSampleTable) {
    VQE::DeviceSensorDataQueue queue;
    queue.addData(gyro(10), 1.0);
    queue.addData(gyro(15), 1.5);
    struct Case {
        double at;
        double x;
    } cases[] = {{1.25, 10}, {1.4, 15}, {0.5, 10}, {9.0, 15}, {1.0, 10}, {1.5, 15}};
    for (const Case& c : cases) {
        bool ok = false;
        EXPECT_EQ(queue.getData<VQE::GyroData>(c.at, &ok).x, c.x) << c.at;
        EXPECT_TRUE(ok);
    }
}

TEST(DeviceSensorDataQueue, EmptyAnswersDefaultAndNotOk) {
    VQE::DeviceSensorDataQueue queue;
    bool ok = true;
    const VQE::RotationData r = queue.getData<VQE::RotationData>(1.0, &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(r.orientation, 0);
    queue.addData(gyro(1), 1.0);
    queue.clear();
    ok = true;
    queue.getData<VQE::GyroData>(1.0, &ok);
    EXPECT_FALSE(ok);
    queue.getData<VQE::GyroData>(1.0);  // ok may be left out
}

TEST(DeviceSensorDataQueue, KeepsNewestHundredAndDropsOlderAtOnce) {
    VQE::DeviceSensorDataQueue queue;
    for (int i = 0; i <= 100; ++i) queue.addData(gyro(i), i);
    EXPECT_EQ(queue.size(), 100u);
    bool ok = false;
    EXPECT_EQ(queue.getData<VQE::GyroData>(-5, &ok).x, 1) << "the first sample went";
    queue.addData(gyro(-1), 0.5);
    EXPECT_EQ(queue.size(), 100u);
    EXPECT_EQ(queue.getData<VQE::GyroData>(0.5).x, 1) << "older than all: dropped at once";
    EXPECT_EQ(queue.getData<VQE::GyroData>(1000).x, 100);
}

TEST(DeviceSensorDataQueue, OutOfOrderAndEqualTimes) {
    VQE::DeviceSensorDataQueue queue;
    const double times[] = {3.0, 1.0, 5.0, 2.0, 4.0};
    for (double t : times) queue.addData(gyro(t * 10), t);
    for (double t : times) EXPECT_EQ(queue.getData<VQE::GyroData>(t + 0.1).x, t * 10) << t;
    queue.addData(gyro(99), 3.0);
    EXPECT_EQ(queue.getData<VQE::GyroData>(3.0).x, 99) << "the newer of equal times sits first and is found";
}

TEST(DeviceSensorDataQueue, CopyCarriesTimeAndWrongKindIsNotOk) {
    VQE::DeviceSensorDataQueue queue;
    VQE::RotationData r;
    r.timestamp = 2.5;
    r.quaternion[3] = 1;
    r.platformObject = std::make_shared<int>(1);
    queue.addData(r, 2.5);
    bool ok = false;
    const VQE::RotationData out = queue.getData<VQE::RotationData>(2.0, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(out.timestamp, 2.5);
    EXPECT_EQ(out.quaternion[3], 1);
    EXPECT_EQ(out.platformObject, nullptr);
    queue.getData<VQE::GyroData>(2.0, &ok);
    EXPECT_FALSE(ok) << "a queue of another kind answers nothing";
}

TEST(DeviceSensorDataQueue, BinarySearchOverNewestFirst) {
    VQE::DeviceSensorDataQueue::DataList list;
    bool nonEmpty = true;
    EXPECT_EQ(VQE::binarySearchInsertPosition(list, 1.0, &nonEmpty, VQE::compareSensorTime), 0u);
    EXPECT_FALSE(nonEmpty);
    for (double t : {4.0, 3.0, 2.0}) list.push_back({nullptr, t});
    struct Case {
        double key;
        size_t position;
    } cases[] = {{5.0, 0}, {4.0, 0}, {3.5, 1}, {2.0, 2}, {1.0, 3}};
    for (const Case& c : cases) EXPECT_EQ(VQE::binarySearchInsertPosition(list, c.key, &nonEmpty, VQE::compareSensorTime), c.position) << c.key;
    EXPECT_TRUE(nonEmpty);
    EXPECT_EQ(VQE::acessList(list, 1)->time, 3.0);
    EXPECT_EQ(VQE::acessList(list, 3), nullptr);
    EXPECT_EQ(VQE::compareSensorTime(1.0, {nullptr, 2.0}), VQE::kKeyEarlier);
    EXPECT_EQ(VQE::compareSensorTime(3.0, {nullptr, 2.0}), VQE::kKeyLater);
    EXPECT_EQ(VQE::compareSensorTime(2.0, {nullptr, 2.0}), VQE::kKeyEqual);
}

}  // namespace
