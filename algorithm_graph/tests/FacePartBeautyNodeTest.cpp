#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "algorithm_graph/Algorithm/Common/AlgorithmNodeStatus.h"
#include "algorithm_graph/Algorithm/Face/FaceBuffer.h"
#include "algorithm_graph/Algorithm/FacePartBeauty/AlgorithmFacePartBeauty.h"
#include "algorithm_graph/Algorithm/FacePartBeauty/FacePartBeautyBuffer.h"
#include "algorithm_graph/Base/ZaskAlgorithmConfig.h"
#include "algorithm_graph/Base/ZaskAlgorithmRegistration.h"
#include "algorithm_graph/Base/ZaskAlgorithmType.h"
#include "algorithm_graph/tests/FaceNodeTestSupport.h"
#include "vision/api/testing/ScriptedFacePartBeautyModule.h"

using namespace Zask;
using LustrinEngine::SharePtr;
namespace vt = vision::testing;

namespace {

class FacePartBeautyNodeFixture : public ::testing::Test {
protected:
    void SetUp() override {
        faces = SharePtr<FaceMidBuffer>(new FaceMidBuffer());
        faceBuffer = SharePtr<FaceBuffer>(new FaceBuffer());
        world.context.inputMidBuffers[1] = faces.get();
        world.context.inputBuffers[1] = faceBuffer.get();
        // Single mode: slot 0 without a runtime value.
        world.context.executeIndex = 0;
        world.context.userValue = -1;
    }
    void setFaces(std::initializer_list<int32_t> ids) {
        faces->faceInfo.face_count = int32_t(ids.size());
        int32_t i = 0;
        for (int32_t id : ids) faces->faceInfo.base_infos[i++].id = id;
    }
    SharePtr<AlgorithmFacePartBeauty> make() {
        auto node = facetest::makeNode<AlgorithmFacePartBeauty>(world.app.get());
        facetest::watchExecute(*node, watch);
        return node;
    }
    uint32_t run(ZaskAlgorithm& node) { return facetest::runFrame(node, world.context, watch); }
    FacePartBeautyBuffer* out() {
        return dynamic_cast<FacePartBeautyBuffer*>(world.container->getBuffer(world.context.nodeId, 0));
    }
    const FacePartBeautyInfo& config() { return *out()->info; }

    vt::ScriptedFacePartBeautyModule module;
    facetest::NodeWorld world{8, 4};
    facetest::ExecuteWatch watch;
    SharePtr<FaceMidBuffer> faces;
    SharePtr<FaceBuffer> faceBuffer;
};

}  // namespace

TEST_F(FacePartBeautyNodeFixture, SingleModeExtractsOnFramesOneTwentyFiveAndFortyNine) {
    // Two faces at 90 degrees: their unit features are sqrt(2) apart.
    module.features[100] = {3.0f, 0.0f};
    module.features[101] = {0.0f, 0.5f};
    setFaces({100, 101});
    world.image->setPixelFormat(LE_PIXEL_FORMAT_BGRA8);
    auto node = make();
    std::vector<int> extractedOn;
    for (int frame = 1; frame <= 50; ++frame) {
        const size_t before = module.extractions.size();
        ASSERT_EQ(run(*node), static_cast<uint32_t>(NODE_STATUS_SUCCESS)) << frame;
        if (module.extractions.size() != before) extractedOn.push_back(frame);
        EXPECT_EQ(config().faceNum, 2) << frame;
        EXPECT_GE(config().distance, 0.0f);
        EXPECT_LE(config().distance, 2.0f);
        EXPECT_NEAR(config().distance, std::sqrt(2.0f), 1e-5) << frame;
        EXPECT_EQ(config().together, 0);
        ASSERT_EQ(config().faces.size(), 2u) << frame;
    }
    EXPECT_EQ(extractedOn, (std::vector<int>{1, 25, 49}));
    EXPECT_EQ(module.count("FPBS_CreateHandler(file=zv_facepartbeauty_v2.0.model, config=2)"), 1);
    // The image's real format and row bytes reach the module.
    EXPECT_EQ(module.extractions[0].format, 1);
    EXPECT_EQ(module.extractions[0].stride, 32);
    EXPECT_EQ(config().faces[0].beauty_id, 0);
    EXPECT_EQ(config().faces[1].beauty_id, 1);
    EXPECT_EQ(config().faces[1].beauty_score, (std::vector<float>{1, 2, 3, 4, 5}));
    ASSERT_EQ(config().faces[1].features.size(), 256u);
    EXPECT_FLOAT_EQ(config().faces[1].features[1], 0.5f);
    node->destroy();
    EXPECT_EQ(module.liveHandles(), 0);
}

TEST_F(FacePartBeautyNodeFixture, OneFaceHasNoDistanceAndASwappedFaceIsAChange) {
    setFaces({100});
    auto node = make();
    run(*node);
    EXPECT_EQ(config().faceNum, 1);
    EXPECT_FLOAT_EQ(config().distance, -1.0f);
    EXPECT_TRUE(config().newResult);

    // A second face joins: a change, as its place held no face before.
    setFaces({100, 101});
    for (int frame = 2; frame <= 25; ++frame) run(*node);
    EXPECT_EQ(config().faceNum, 2);
    EXPECT_EQ(config().faceChange, 1);
    for (int frame = 26; frame <= 49; ++frame) run(*node);
    EXPECT_EQ(config().faceChange, 0);

    // The same count with another face in the second place.
    setFaces({100, 102});
    for (int frame = 50; frame <= 73; ++frame) run(*node);
    EXPECT_EQ(module.extractions.size(), 4u);
    EXPECT_EQ(config().faceChange, 1);
    node->destroy();
}

TEST_F(FacePartBeautyNodeFixture, PairModeComparesTheFirstFaceOfEachImage) {
    module.features[100] = {1.0f};
    module.features[200] = {1.0f};
    auto node = make();
    setFaces({100});
    world.context.executeIndex = 0;
    world.context.userValue = 5;
    ASSERT_EQ(run(*node), static_cast<uint32_t>(NODE_STATUS_SUCCESS));
    EXPECT_TRUE(module.extractions.empty());
    EXPECT_EQ(out()->firstFaces.get(), faceBuffer.get());

    setFaces({200});
    world.context.executeIndex = 1;
    ASSERT_EQ(run(*node), static_cast<uint32_t>(NODE_STATUS_SUCCESS));
    ASSERT_EQ(module.extractions.size(), 2u);
    EXPECT_EQ(module.extractions[0].orientation, 1);
    EXPECT_EQ(module.extractions[1].orientation, 1);
    EXPECT_EQ(config().faceNum, 2);
    EXPECT_EQ(config().together, 1);
    EXPECT_EQ(config().faceNum0, 1);
    EXPECT_EQ(config().faceNum1, 1);
    EXPECT_FLOAT_EQ(config().distance, 0.0f);
    EXPECT_EQ(config().faces.size(), 2u);
    EXPECT_EQ(config().keySuffix, 5);
    EXPECT_EQ(config().swapFlag, 1);
    node->destroy();
}

TEST_F(FacePartBeautyNodeFixture, SavedFirstImageKeepsItsOwnPixelsAndFaces) {
    auto node = make();
    std::fill(world.pixels.begin(), world.pixels.end(), 7);
    setFaces({100});
    world.context.userValue = 3;
    run(*node);

    // The next frame overwrites the blit image and the face record.
    std::fill(world.pixels.begin(), world.pixels.end(), 9);
    setFaces({200});
    world.context.executeIndex = 1;
    run(*node);
    ASSERT_EQ(module.extractions.size(), 2u);
    EXPECT_EQ(module.extractions[0].firstByte, 7);
    EXPECT_EQ(module.extractions[0].faceIds, (std::vector<int32_t>{100}));
    EXPECT_EQ(module.extractions[1].firstByte, 9);
    EXPECT_EQ(module.extractions[1].faceIds, (std::vector<int32_t>{200}));
    node->destroy();
}

TEST_F(FacePartBeautyNodeFixture, FailedExtractionKeepsTheInfos) {
    setFaces({100, 101});
    auto node = make();
    run(*node);
    ASSERT_EQ(config().faces.size(), 2u);
    module.answers["FPBS_DoExtractFeature"] = -3;
    for (int frame = 2; frame <= 25; ++frame) run(*node);
    EXPECT_EQ(module.extractions.size(), 2u);
    EXPECT_EQ(config().faceNum, 0);
    EXPECT_EQ(config().faces.size(), 2u);

    // No faces on an extraction frame: faceNum 0 without a module call.
    module.answers.clear();
    setFaces({});
    for (int frame = 26; frame <= 49; ++frame) run(*node);
    EXPECT_EQ(module.extractions.size(), 2u);
    EXPECT_EQ(config().faceNum, 0);
    node->destroy();
}

TEST_F(FacePartBeautyNodeFixture, MissingInputsAndModel) {
    setFaces({100});
    auto node = make();
    world.context.inputBuffers.erase(1);
    EXPECT_EQ(run(*node), static_cast<uint32_t>(NODE_STATUS_INPUT_MISSING));
    world.context.inputBuffers[1] = faceBuffer.get();
    world.context.inputMidBuffers.erase(1);
    EXPECT_EQ(run(*node), static_cast<uint32_t>(NODE_STATUS_INPUT_MISSING));
    node->destroy();

    module.answers["FPBS_CreateHandler"] = -8;
    auto failing = make();
    failing->init();
    EXPECT_FALSE(failing->isInit());
    EXPECT_EQ(failing->getProfiler()->getInitStatus(), static_cast<uint32_t>(NODE_STATUS_NO_MODULE));
    EXPECT_EQ(module.liveHandles(), 0);
}

TEST_F(FacePartBeautyNodeFixture, GraphNameCreatesTheNode) {
    initAlgorithmRegister();
    ZaskAlgorithmConfig config;
    config.type = ZaskAlgorithmTypeMap.at("face_part_beauty");
    EXPECT_NE(dynamic_cast<AlgorithmFacePartBeauty*>(world.app->createAlgorithm(config).get()), nullptr);
}
