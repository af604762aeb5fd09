// The head fitting node over the real module: synthetic head models found
// through the resource finder, faces and outlines rendered from them, and
// the node's head records checked against the input.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "algorithm_graph/Algorithm/Common/AlgorithmNodeStatus.h"
#include "algorithm_graph/Algorithm/Face/FaceBuffer.h"
#include "algorithm_graph/Algorithm/FaceNewLandmark/FaceNewLandmarkBuffer.h"
#include "algorithm_graph/Algorithm/HeadFitting/AlgorithmHeadFitting.h"
#include "algorithm_graph/Algorithm/HeadFitting/HeadFittingBuffer.h"
#include "algorithm_graph/tests/FaceNodeTestSupport.h"
#include "vision/api/Head3dApi.h"
#include "vision/modules/head3d/src/Head3dModuleTable.h"
#include "vision/modules/head3d/src/HeadModel.h"
#include "vision/modules/head3d/testing/SyntheticHeadModel.h"

using namespace Zask;
using LustrinEngine::SharePtr;
namespace ht = vorpa::module::head3d::testing;
namespace h3 = vorpa::module::head3d;

namespace {

constexpr uint32_t kW = 720;
constexpr uint32_t kH = 1280;

TEST(HeadFittingRealModule, NodePublishesFittedHeads) {
    vorpa::RegisterHead3dModule();
    const std::string root = std::string(CALV_TEST_OUTPUT_DIR) + "/head3d-real-module";
    std::filesystem::create_directories(root + "/head3d");
    const ht::SyntheticHeadShape shape = ht::makeHeadShape();
    const std::vector<char> headBytes = ht::serializeHeadShape(shape);
    const std::vector<char> fitBytes = ht::serializeFitting(ht::makeFitting(shape));
    ASSERT_TRUE(ht::writeBytes(headBytes, root + "/head3d/zv_head3d_obj_v2.0.model"));
    ASSERT_TRUE(ht::writeBytes(fitBytes, root + "/head3d/zv_head3d_fitting_obj_v1.0.model"));
    h3::FittingModelBase model;
    ASSERT_TRUE(model.loadModelFromBuf(headBytes.data(), int64_t(headBytes.size())));
    ASSERT_TRUE(model.loadFittingModelFromBuf(fitBytes.data(), int64_t(fitBytes.size())));
    const cv::Mat zeros = cv::Mat::zeros(h3::kParams, 1, CV_32F);
    const double rotationA[3] = {0.0, 0.2, 0.0}, translationA[3] = {-0.06, 0.0, -0.5};
    const double rotationB[3] = {0.1, -0.1, 0.0}, translationB[3] = {0.07, 0.02, -0.55};
    const std::vector<float> a = ht::renderHeadLandmarks(model, rotationA, translationA, zeros, kW, kH);
    const std::vector<float> b = ht::renderHeadLandmarks(model, rotationB, translationB, zeros, kW, kH);

    facetest::NodeWorld world(kW, kH);
    world.finder = facetest::FolderResourceFinder(root);
    facetest::ExecuteWatch watch;
    SharePtr<FaceMidBuffer> faces(new FaceMidBuffer());
    world.context.inputMidBuffers[1] = faces.get();
    vision::FaceOutlineResult outline{};
    SharePtr<FaceNewLandmarkMidBuffer> landmarks(new FaceNewLandmarkMidBuffer());
    landmarks->outline = &outline;
    world.context.inputMidBuffers[2] = landmarks.get();
    faces->faceInfo.base_infos[0].id = 4;
    faces->faceInfo.base_infos[1].id = 9;
    outline.faces[0].id = 4;
    outline.faces[1].id = 9;
    ht::scatterHeadLandmarks(a, faces->faceInfo.base_infos[0], outline.faces[0].points);
    ht::scatterHeadLandmarks(b, faces->faceInfo.base_infos[1], outline.faces[1].points);
    faces->faceInfo.face_count = 2;
    outline.count = 2;

    auto node = facetest::makeNode<AlgorithmHeadFitting>(world.app.get());
    facetest::watchExecute(*node, watch);
    for (int f = 0; f < 3; ++f) ASSERT_EQ(facetest::runFrame(*node, world.context, watch), uint32_t(NODE_STATUS_SUCCESS));
    auto* buffer = dynamic_cast<HeadFittingBuffer*>(world.container->getBuffer(world.context.nodeId, 0));
    ASSERT_NE(buffer, nullptr);
    ASSERT_EQ(buffer->heads.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        const HeadFittingInfo& head = *buffer->heads[i];
        EXPECT_TRUE(head.valid);
        EXPECT_EQ(head.ID, i == 0 ? 4 : 9);
        ASSERT_EQ(head.landmarks2D.size(), 79u);
        ASSERT_EQ(head.project2D.size(), 79u);
        for (size_t l = 0; l < 79; ++l)
            EXPECT_LT(std::hypot(head.landmarks2D[l].x - head.project2D[l].x, head.landmarks2D[l].y - head.project2D[l].y),
                      1.0)
                << "head " << i << " landmark " << l;
        EXPECT_EQ(head.vertexes.size(), 2541u);
        EXPECT_EQ(head.triangle.size(), 15012u);
    }

    // The outline count drops to one while the tracker still has both faces:
    // the second face must not match its record of the earlier frame.
    outline.count = 1;
    ASSERT_EQ(facetest::runFrame(*node, world.context, watch), uint32_t(NODE_STATUS_SUCCESS));
    ASSERT_EQ(buffer->heads.size(), 2u);
    EXPECT_TRUE(buffer->heads[0]->valid);
    EXPECT_FALSE(buffer->heads[1]->valid);
    node->destroy();
    vision::ModuleRegistry<vision::Head3dApi>::set(nullptr);
}

}  // namespace
