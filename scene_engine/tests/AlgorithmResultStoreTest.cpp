#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "algorithm_graph/Algorithm/Face/FaceBuffer.h"
#include "algorithm_graph/Algorithm/Hand/HandBuffer.h"
#include "algorithm_graph/Algorithm/TarnSlam/SlamBuffer.h"
#include "foundation/Math/Vector3f.h"
#include "scene_engine/Runtime/Algorithm/Advanced/LTGSceneResultViews.h"
#include "scene_engine/Runtime/Algorithm/Engine/LEAlgorithmResult.h"
#include "scene_engine/Runtime/Algorithm/Engine/SlamToolkit.h"

namespace LustrinEngine {
namespace {

SharePtr<LEAlgorithmResult> store() { return SharePtr<LEAlgorithmResult>(new LEAlgorithmResult()); }

TEST(AlgorithmResultStore, TypesMayHoldNullBuffersAndRemovalKeepsTheRest) {
    auto r = store();
    EXPECT_TRUE(r->isMaskDirty());
    r->addResult(ALGORITHM_HAND, SharePtr<Zask::ZaskBuffer>());
    EXPECT_TRUE(r->hasResult(ALGORITHM_HAND));
    EXPECT_EQ(r->getResult(ALGORITHM_HAND), nullptr);
    EXPECT_EQ(r->getHandCount(), 0);
    EXPECT_EQ(r->getHandInfo(0), nullptr);

    SharePtr<Zask::FaceBuffer> faces(new Zask::FaceBuffer());
    r->addResult(ALGORITHM_FACE, faces.get());
    r->removeResult(ALGORITHM_SKELETON);
    EXPECT_EQ(r->size(), 2u);
    r->removeResult(ALGORITHM_HAND);
    EXPECT_FALSE(r->hasResult(ALGORITHM_HAND));
    EXPECT_EQ(r->getResult(ALGORITHM_FACE), faces.get());
    r->setMaskDirty(false);
    EXPECT_FALSE(r->isMaskDirty());
}

TEST(AlgorithmResultStore, ByNameRowsAndClear) {
    SharePtr<Zask::FaceBuffer> faces(new Zask::FaceBuffer());
    struct Row {
        int executeIndex;
        size_t entries;
    };
    for (const Row& row : {Row{1, 2}, Row{0, 2}, Row{2, 0}, Row{-1, 0}}) {
        SCOPED_TRACE(row.executeIndex);
        auto r = store();
        r->addResultByName("g", "face", faces.get(), row.executeIndex, ALGORITHM_FACE);
        ASSERT_EQ(r->getResultsByName().size(), row.entries);
        if (row.entries) {
            EXPECT_EQ(r->getResultByName(row.executeIndex, "g", "face", ALGORITHM_FACE), faces.get());
            EXPECT_TRUE(r->getResultsByName()[static_cast<size_t>(1 - row.executeIndex)].empty());
        }
        r->clearResults();
        EXPECT_TRUE(r->getResultsByName().empty());
        EXPECT_EQ(r->getResultInterfaceByName("g", "face", ALGORITHM_FACE), nullptr);
        EXPECT_EQ(r->size(), 0u);
    }
}

TEST(AlgorithmResultStore, EmptyNames) {
    struct Row {
        const char* name;
        bool empty;
    };
    for (const Row& row : {Row{"", true}, Row{"nil", true}, Row{"Nil", false}, Row{"nil ", false}, Row{"n", false}})
        EXPECT_EQ(isEmpty(row.name), row.empty) << '"' << row.name << '"';
}

// SLAM records by node name: the node's own SLAM entry, else the type's record.
TEST(AlgorithmResultStore, SlamRecordByNodeName) {
    SharePtr<Zask::SlamBuffer> byType(new Zask::SlamBuffer());
    byType->result = SharePtr<Zask::SlamResult>(new Zask::SlamResult());
    SharePtr<Zask::SlamBuffer> byNode(new Zask::SlamBuffer());
    byNode->result = SharePtr<Zask::SlamResult>(new Zask::SlamResult());
    SharePtr<Zask::HandBuffer> hands(new Zask::HandBuffer());

    auto r = store();
    r->addResult(ALGORITHM_SLAM_TARN, byType.get());
    EXPECT_EQ(recordOf(r->getSlamInfoByName("slam")), byType->result.get()) << "nothing by name yet";
    // The node lists another type beside its SLAM buffer; many entries make
    // the hash map's first one likely to be the other type.
    for (int type = 0; type < 40; ++type) r->addResultByName("g", "slam", hands.get(), 0, 200 + type);
    r->addResultByName("g", "slam", byNode.get(), 0, ALGORITHM_SLAM_TARN);
    r->addResultByName("g", "empty", nullptr, 0, ALGORITHM_SLAM_TARN);
    r->addResultByName("g", "wrong", hands.get(), 0, ALGORITHM_SLAM_TARN);
    struct Row {
        const char* node;
        Zask::SlamResult* expected;
    };
    for (const Row& row : {Row{"slam", byNode->result.get()}, Row{"nil", byType->result.get()},
                           Row{"", byType->result.get()}, Row{"unknown", byType->result.get()},
                           Row{"empty", byType->result.get()}, Row{"wrong", byType->result.get()}}) {
        EXPECT_EQ(recordOf(r->getSlamInfoByName(row.node)), row.expected) << row.node;
    }
}

// ---------------------------------------------------------------- SLAM toolkit

struct SlamFixture : ::testing::Test {
    SharePtr<LEAlgorithmResult> result = store();
    SharePtr<Zask::SlamBuffer> buffer{new Zask::SlamBuffer()};
    Zask::SlamResult* record = nullptr;
    Zask::SlamToolkit toolkit;

    void SetUp() override {
        buffer->result = SharePtr<Zask::SlamResult>(new Zask::SlamResult());
        record = buffer->result.get();
        record->enable = true;
        record->trackStatus = 1;
        result->addResult(ALGORITHM_SLAM_TARN, buffer.get());
    }
    Zask::LEPlaneAnchor& addPlane(const std::string& name, const Vector3f& centre, int state = 2) {
        auto* plane = new Zask::LEPlaneAnchor();
        plane->name = name;
        plane->kind = 1;
        plane->trackingState = state;
        plane->setCenter(centre);
        record->anchors.push_back(SharePtr<Zask::LETrackable>(plane));
        return *plane;
    }
    Zask::LEAnchor& addAnchor(const std::string& name, float x) {
        auto* anchor = new Zask::LEAnchor();
        anchor->name = name;
        anchor->kind = 5;
        anchor->trackingState = 2;
        anchor->transform.m_Data[12] = x;
        record->anchors.push_back(SharePtr<Zask::LETrackable>(anchor));
        return *anchor;
    }
    bool castDown(int index) {
        return toolkit.rayCastHit(index, Vector3f(0.f, 1.f, 0.f), Vector3f(0.f, -1.f, 0.f), result.get(), "");
    }
};

TEST_F(SlamFixture, NoTrackingSlamResultHitsNothing) {
    addPlane("p", Vector3f(0.f, 0.f, 0.f));
    addAnchor("a", 1.f);
    struct Row {
        const char* name;
        bool enable;
        int status;
        bool present;
    };
    for (const Row& row : {Row{"disabled", false, 1, true}, Row{"not tracking", true, 2, true},
                           Row{"absent", true, 1, false}}) {
        SCOPED_TRACE(row.name);
        record->enable = row.enable;
        record->trackStatus = row.status;
        if (!row.present) result->removeResult(ALGORITHM_SLAM_TARN);
        EXPECT_FALSE(castDown(0));
        EXPECT_FALSE(toolkit.hitTest(0, 0.f, 0.f, result.get(), ""));
        toolkit.update(result.get(), "");
        EXPECT_TRUE(toolkit.getHitResults().empty());
    }
    EXPECT_FALSE(castDown(0)) << "a null store";
}

TEST_F(SlamFixture, RayDownOntoAHorizontalPlane) {
    addPlane("floor", Vector3f(2.f, 0.f, 3.f));
    ASSERT_TRUE(castDown(3));
    ASSERT_EQ(toolkit.getHitResults().size(), 1u);
    const Zask::SlamHitResult& hit = *toolkit.getHitResults()[0];
    EXPECT_EQ(hit.index, 3);
    EXPECT_EQ(hit.trackableName, "floor");
    EXPECT_TRUE(hit.valid && hit.active && hit.planeHit);
    // The ray meets the plane at the origin: the offset is the centre.
    EXPECT_EQ(hit.offsetMatrix.GetPosition(), Vector3f(2.f, 0.f, 3.f));
    EXPECT_EQ(hit.trackableMatrix.GetPosition(), Vector3f(2.f, 0.f, 3.f));

    Vector3f point;
    EXPECT_TRUE(toolkit.rayHitPlane(Vector3f(0.f, 1.f, 0.f), Vector3f(0.f, -1.f, 0.f), Vector3f(0.f, 1.f, 0.f), 0.f,
                                    point));
    EXPECT_EQ(point, Vector3f(0.f, 0.f, 0.f));
    EXPECT_FALSE(toolkit.rayHitPlane(Vector3f(0.f, 1.f, 0.f), Vector3f(1.f, 0.f, 0.f), Vector3f(0.f, 1.f, 0.f), 0.f,
                                     point))
        << "parallel";
    EXPECT_FALSE(toolkit.rayHitPlane(Vector3f(0.f, 1.f, 0.f), Vector3f(0.f, 1.f, 0.f), Vector3f(0.f, 1.f, 0.f), 0.f,
                                     point))
        << "pointing away";
}

TEST_F(SlamFixture, AMissedPlaneStopsTheCast) {
    addPlane("below", Vector3f(0.f, 0.f, 0.f));
    addPlane("above", Vector3f(0.f, 5.f, 0.f));  // behind the ray's origin
    EXPECT_FALSE(castDown(0));
    ASSERT_EQ(toolkit.getHitResults().size(), 1u) << "the hit made for the first plane stays";
    EXPECT_EQ(toolkit.getHitResults()[0]->trackableName, "below");
}

TEST_F(SlamFixture, InactiveSlotsAreNotOverwrittenAndActiveHitsFollow) {
    addAnchor("a", 1.f);
    ASSERT_TRUE(toolkit.hitTest(0, 0.f, 0.f, result.get(), ""));
    ASSERT_EQ(toolkit.getHitResults().size(), 1u);
    EXPECT_FLOAT_EQ(toolkit.getHitResults()[0]->trackableMatrix.m_Data[12], 1.f);
    toolkit.getHitResults()[0]->active = false;
    static_cast<Zask::LEAnchor&>(*record->anchors[0]).transform.m_Data[12] = 4.f;
    EXPECT_TRUE(toolkit.hitTest(0, 0.f, 0.f, result.get(), ""));
    EXPECT_FLOAT_EQ(toolkit.getHitResults()[0]->trackableMatrix.m_Data[12], 1.f) << "left alone";
    toolkit.update(result.get(), "");
    EXPECT_FLOAT_EQ(toolkit.getHitResults()[0]->trackableMatrix.m_Data[12], 1.f) << "inactive hits stay";

    toolkit.getHitResults()[0]->active = true;
    toolkit.update(result.get(), "");
    EXPECT_FLOAT_EQ(toolkit.getHitResults()[0]->trackableMatrix.m_Data[12], 4.f);
}

TEST_F(SlamFixture, AMovingPlaneMovesBothMatricesOfItsHit) {
    Zask::LEPlaneAnchor& plane = addPlane("floor", Vector3f(1.f, 0.f, 0.f));
    ASSERT_TRUE(castDown(0));
    const Vector3f offsetBefore = toolkit.getHitResults()[0]->offsetMatrix.GetPosition();
    plane.setCenter(Vector3f(1.1f, 0.f, 0.f));
    toolkit.update(result.get(), "");
    const Zask::SlamHitResult& hit = *toolkit.getHitResults()[0];
    EXPECT_NEAR(hit.trackableMatrix.GetPosition().x, 1.1f, 1e-6f);
    EXPECT_NEAR(hit.offsetMatrix.GetPosition().x - offsetBefore.x, 0.1f, 1e-6f);
}

TEST(SlamToolkitHold, CounterNeverGoesBelowZero) {
    Zask::SlamToolkit toolkit;
    toolkit.release();
    EXPECT_EQ(toolkit.getRefCount(), 0);
    EXPECT_TRUE(toolkit.shouldUpdate());
    toolkit.retain();
    toolkit.retain();
    toolkit.release();
    EXPECT_FALSE(toolkit.shouldUpdate());
    toolkit.release();
    EXPECT_TRUE(toolkit.shouldUpdate());

    // Eight threads, each releasing more than it retains.
    std::atomic<bool> negative{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 2000; ++i) {
                if (i % 3 == 0) toolkit.retain();
                toolkit.release();
                if (toolkit.getRefCount() < 0) negative = true;
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_FALSE(negative.load());
    EXPECT_EQ(toolkit.getRefCount(), 0);
    EXPECT_TRUE(toolkit.shouldUpdate());
}

}  // namespace
}  // namespace LustrinEngine
