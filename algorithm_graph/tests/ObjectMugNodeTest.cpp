// The object detection and mug nodes against scripted detectors.

#include <gtest/gtest.h>

#include "algorithm_graph/Algorithm/Common/AlgorithmNodeStatus.h"
#include "algorithm_graph/Algorithm/Mug/MugBuffer.h"
#include "algorithm_graph/Algorithm/ObjectDetect/AlgorithmObjectDetect.h"
#include "algorithm_graph/Algorithm/ObjectDetect/ObjectDetectBuffer.h"
#include "algorithm_graph/tests/FaceNodeTestSupport.h"
#include "vision/api/testing/ScriptedObjectModules.h"

using namespace Zask;
using LustrinEngine::SharePtr;
using vision::testing::ScriptedGOModule;
using vision::testing::ScriptedMugModule;

namespace {

class ObjectFixture : public ::testing::Test {
protected:
    template <class Node>
    SharePtr<Node> make() {
        auto node = facetest::makeNode<Node>(world.app.get());
        facetest::watchExecute(*node, watch);
        return node;
    }
    uint32_t run(ZaskAlgorithm& node) { return facetest::runFrame(node, world.context, watch); }
    template <class Buffer>
    Buffer* out() {
        return dynamic_cast<Buffer*>(world.container->getBuffer(world.context.nodeId, 0));
    }
    // Rows padded to a multiple of 64 bytes.
    void padRows() {
        world.image->setAlign(64);
        world.pixels.assign(size_t(world.image->getSize()), 0);
        world.image->setData(world.pixels.data());
    }

    facetest::NodeWorld world{90, 40};
    facetest::ExecuteWatch watch;
};

class ObjectNodeTest : public ObjectFixture {
protected:
    ScriptedGOModule module;
};

TEST_F(ObjectNodeTest, EachTypeHasItsHandleSetUpAndCall) {
    struct Row {
        int64_t type;
        const char* setUp1;
        const char* setUp2;
        const char* call;
    };
    const Row rows[] = {
        {1, "id=1, value=1", "id=2, value=1", "GO_DoDetect"},
        {2, "id=1, value=2", "id=2, value=2", "GO_DoPredict"},
        {4, "id=1, value=2", "id=2, value=4", "GO_DoPredict"},
    };
    module.result.count = 2;
    module.result.entries[0] = {9, 4, 54, 24, 0.75f};
    module.result.entries[1] = {0, 0, 90, 40, 0.5f};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.type);
        module.clearCalls();
        auto node = make<AlgorithmObjectDetect>();
        node->updateIntParam({{"object_detect_object_type", row.type}});
        ASSERT_EQ(run(*node), uint32_t(NODE_STATUS_SUCCESS));
        EXPECT_NE(node->objectHandle(int32_t(row.type)), nullptr);
        EXPECT_EQ(module.liveHandles(), 1);
        const std::string handle = "GO_SetParam(handle=" + module.name(node->objectHandle(int32_t(row.type)));
        EXPECT_EQ(module.count(handle + ", " + row.setUp1 + ")"), 1);
        EXPECT_EQ(module.count(handle + ", " + row.setUp2 + ")"), 1);
        EXPECT_EQ(module.count(row.call), 1);
        EXPECT_NE(module.last(row.call).find(row.type == 1 ? "detect=1" : "detect=0"), std::string::npos);
        ObjectDetectBuffer* b = out<ObjectDetectBuffer>();
        ASSERT_EQ(b->objects.size(), 2u);
        for (const auto& o : b->objects) EXPECT_EQ(o->Id, 1);
        EXPECT_EQ(b->objects[0]->kind, row.type);
        EXPECT_FLOAT_EQ(b->objects[0]->score, 0.75f);
        EXPECT_FLOAT_EQ(b->objects[0]->rect[0], 0.1f);
        EXPECT_FLOAT_EQ(b->objects[0]->rect[2], 0.5f);
        EXPECT_FLOAT_EQ(b->objects[0]->rect[3], 0.5f);
        node->destroy();
        EXPECT_EQ(module.liveHandles(), 0);
    }
}

TEST_F(ObjectNodeTest, UnknownTypeFailsInitWithNoHandles) {
    auto node = make<AlgorithmObjectDetect>();
    node->updateIntParam({{"object_detect_object_type", 3}});
    node->init();
    EXPECT_FALSE(node->isInit());
    EXPECT_EQ(module.createdHandles(), 0);
    for (int32_t t : {1, 2, 4}) EXPECT_EQ(node->objectHandle(t), nullptr);
}

TEST_F(ObjectNodeTest, SwitchingTypeRebuildsTheModule) {
    auto node = make<AlgorithmObjectDetect>();
    ASSERT_EQ(run(*node), uint32_t(NODE_STATUS_SUCCESS));
    // The first apply rebuilds the module once more: the type was never applied.
    const std::string first = module.name(node->objectHandle(1));
    ASSERT_EQ(first, "h2");
    module.clearCalls();
    node->updateIntParam({{"object_detect_object_type", 4}});
    ASSERT_EQ(run(*node), uint32_t(NODE_STATUS_SUCCESS));
    EXPECT_EQ(node->objectType(), 4);
    EXPECT_EQ(node->objectHandle(1), nullptr);
    EXPECT_EQ(module.count("GO_ReleaseHandle(handle=h2)"), 1);
    EXPECT_NE(node->objectHandle(4), nullptr);
    EXPECT_EQ(module.count("GO_SetParam(handle=h3, id=1, value=2)"), 1);
    EXPECT_EQ(module.count("GO_SetParam(handle=h3, id=2, value=4)"), 1);
    EXPECT_EQ(module.count("GO_DoPredict(handle=h3"), 1);
    EXPECT_EQ(module.liveHandles(), 1);
}

TEST_F(ObjectNodeTest, FailuresAndRealRowBytes) {
    {
        module.answers["GO_SetParam"] = -108;
        auto node = make<AlgorithmObjectDetect>();
        node->init();
        EXPECT_FALSE(node->isInit());
        EXPECT_EQ(module.liveHandles(), 0);
        module.answers.clear();
    }
    padRows();
    auto node = make<AlgorithmObjectDetect>();
    module.result.count = 1;
    ASSERT_EQ(run(*node), uint32_t(NODE_STATUS_SUCCESS));
    EXPECT_NE(module.last("GO_DoDetect").find("format=0, width=90, height=40, stride=384"), std::string::npos)
        << module.last("GO_DoDetect");
    // A failed detection is a module failure, not an unsupported format.
    module.answers["GO_DoDetect"] = -104;
    EXPECT_EQ(run(*node), uint32_t(NODE_STATUS_MODULE_FAILED));
    EXPECT_TRUE(out<ObjectDetectBuffer>()->objects.empty());
}

class MugNodeTest : public ObjectFixture {
protected:
    ScriptedMugModule module;
};

TEST_F(MugNodeTest, BoxesAndPointsAreNormalisedFromTheBottomLeft) {
    facetest::NodeWorld big(720, 1280);
    auto node = facetest::makeNode<AlgorithmMug>(big.app.get());
    facetest::watchExecute(*node, watch);
    module.result.count = 1;
    module.result.boxes[0] = {180, 320, 540, 960};
    module.result.ids[0] = 7;
    module.result.probs[0] = 0.8f;
    module.result.points[0][2][0] = 360;
    module.result.points[0][2][1] = 320;
    ASSERT_EQ(facetest::runFrame(*node, big.context, watch), uint32_t(NODE_STATUS_SUCCESS));
    EXPECT_EQ(module.count("MUG_InitModelFromBuf(handle=h1, kind=0, model=mug)"), 1);
    EXPECT_EQ(module.count("MUG_SetParam(handle=h1, value=300)"), 1);
    auto* b = dynamic_cast<MugBuffer*>(big.container->getBuffer(big.context.nodeId, 0));
    ASSERT_EQ(b->mugs.size(), 1u);
    const MugResult& m = *b->mugs[0];
    EXPECT_EQ(m.ID, 7);
    EXPECT_FLOAT_EQ(m.prob, 0.8f);
    EXPECT_FLOAT_EQ(m.mug_region[0], 0.25f);
    EXPECT_FLOAT_EQ(m.mug_region[1], 0.25f);
    EXPECT_FLOAT_EQ(m.mug_region[2], 0.5f);
    EXPECT_FLOAT_EQ(m.mug_region[3], 0.5f);
    ASSERT_EQ(m.points.size(), 4u);
    EXPECT_FLOAT_EQ(m.points[2].x, 0.5f);
    EXPECT_FLOAT_EQ(m.points[2].y, 0.75f);
    EXPECT_FLOAT_EQ(m.points[0].y, 1.0f);
}

TEST_F(MugNodeTest, NothingFoundEmptiesTheRecordsAndStillSucceeds) {
    auto node = make<AlgorithmMug>();
    module.result.count = 1;
    ASSERT_EQ(run(*node), uint32_t(NODE_STATUS_SUCCESS));
    ASSERT_EQ(out<MugBuffer>()->mugs.size(), 1u);
    for (int32_t code : {0, -1}) {
        module.result.count = 0;
        module.answers["MUG_DoMugDetect"] = code;
        EXPECT_EQ(run(*node), uint32_t(NODE_STATUS_SUCCESS));
        EXPECT_TRUE(out<MugBuffer>()->mugs.empty());
    }
}

TEST_F(MugNodeTest, PaddedRowsReachTheModuleAndASetUpFailureIsTolerated) {
    padRows();
    module.answers["MUG_SetParam"] = -1;
    auto node = make<AlgorithmMug>();
    ASSERT_EQ(run(*node), uint32_t(NODE_STATUS_SUCCESS));
    EXPECT_NE(module.last("MUG_DoMugDetect").find("width=90, height=40, stride=384"), std::string::npos)
        << module.last("MUG_DoMugDetect");

    module.answers["MUG_CreateHandler"] = -3;
    auto refused = make<AlgorithmMug>();
    refused->init();
    EXPECT_FALSE(refused->isInit());
    EXPECT_EQ(facetest::profilerDetail(*refused, PROFILER_INIT_ERROR), -3);
}

}  // namespace
