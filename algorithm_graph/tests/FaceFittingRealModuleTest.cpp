// The face fitting node over the real module: synthetic models of both types
// found through the resource finder, faces rendered from them, and the
// node's mesh records checked against the module's result.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "algorithm_graph/Algorithm/Common/AlgorithmNodeStatus.h"
#include "algorithm_graph/Algorithm/Face/FaceBuffer.h"
#include "algorithm_graph/Algorithm/FaceFitting/AlgorithmFaceFitting.h"
#include "algorithm_graph/Algorithm/FaceFitting/FaceFittingBuffer.h"
#include "algorithm_graph/tests/FaceNodeTestSupport.h"
#include "vision/api/FaceFittingApi.h"
#include "vision/modules/facefitting/src/FaceFittingModuleTable.h"
#include "vision/modules/facefitting/src/LinearMorphableModel.h"
#include "vision/modules/facefitting/src/LinearMorphableModel2.h"
#include "vision/modules/facefitting/testing/SyntheticFaceModel.h"

using namespace Zask;
using LustrinEngine::SharePtr;
namespace ft = vorpa::fitting::testing;

namespace {

constexpr uint32_t kW = 1280;
constexpr uint32_t kH = 720;

struct Case {
    int type;
    const char* file;
};

// The 106 points of a face of the model of `type` near the frame centre.
std::vector<float> renderedFace(int type, const std::string& modelPath) {
    if (type == 0) {
        vorpa::fitting::LinearMorphableModel model;
        EXPECT_TRUE(model.loadModelFromFile(modelPath.c_str(), ft::kModelSize0));
        return ft::renderLandmarks0(model, 16.0f, 640.0f, 360.0f, kW, kH);
    }
    vorpa::fitting::LinearMorphableModel2 model;
    EXPECT_TRUE(model.loadModelFromFile(modelPath.c_str(), ft::kModelSize1));
    const double pose[6] = {0.0, 0.2, 0.0, 5.0, -3.0, 60.0};
    cv::Mat coeffs = cv::Mat::zeros(1, model.m_basisNum, CV_32F);
    coeffs.at<float>(0) = 1.0f;
    return ft::renderLandmarks(model, pose, coeffs, {float(kH), kW / 2.0f, kH / 2.0f}, kW, kH);
}

class FaceFittingRealModule : public ::testing::TestWithParam<Case> {};

TEST_P(FaceFittingRealModule, NodePublishesTheModulesMeshes) {
    vorpa::RegisterFaceFittingModule();
    const Case& c = GetParam();
    const std::string root = std::string(CALV_TEST_OUTPUT_DIR) + "/facefitting-real-module-" + std::to_string(c.type);
    const std::string path = root + "/" + c.file;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    const ft::SyntheticModel synthetic = ft::makeFaceModel(c.type);
    ASSERT_TRUE(ft::writeModelFile(synthetic, path));
    const std::vector<float> points = renderedFace(c.type, path);

    facetest::NodeWorld world(kW, kH);
    world.finder = facetest::FolderResourceFinder(root);
    facetest::ExecuteWatch watch;
    SharePtr<FaceMidBuffer> faces(new FaceMidBuffer());
    world.context.inputMidBuffers[1] = faces.get();
    AIFaceInfoBase& face = faces->faceInfo.base_infos[0];
    for (int i = 0; i < 106; ++i) face.points_array[i] = {points[2 * i], points[2 * i + 1]};
    face.id = 12;
    faces->faceInfo.face_count = 1;

    auto node = facetest::makeNode<AlgorithmFaceFitting>(world.app.get());
    facetest::watchExecute(*node, watch);
    ZaskAlgorithmConfig config;
    config.type = FACE_FITTING;
    config.intParams["ff_modeltype"] = c.type;
    node->preConfig(config);
    ASSERT_EQ(facetest::runFrame(*node, world.context, watch), uint32_t(NODE_STATUS_SUCCESS));
    ASSERT_EQ(facetest::runFrame(*node, world.context, watch), uint32_t(NODE_STATUS_SUCCESS));

    auto* buffer = dynamic_cast<FaceFittingBuffer*>(world.container->getBuffer(world.context.nodeId, 0));
    auto* mid = dynamic_cast<FaceFittingMidBuffer*>(world.container->getMidBuffer(world.context.nodeId, 0));
    ASSERT_NE(buffer, nullptr);
    ASSERT_NE(mid, nullptr);
    ASSERT_NE(mid->result, nullptr);
    const vision::FaceFittingResult& result = *mid->result;
    ASSERT_EQ(result.face_count, 1);
    ASSERT_EQ(buffer->meshes.size(), 1u);
    const FaceMeshInfo& mesh = *buffer->meshes[0];
    const vision::FaceFittingMeshInfo& fitted = result.faces[0];
    EXPECT_EQ(mesh.ID, 12);
    EXPECT_EQ(fitted.vertex_count, 3 * synthetic.vertexNum);
    ASSERT_EQ(fitted.landmark_count, 3 * synthetic.outputLandmarkNum);
    ASSERT_EQ(mesh.landmarks.size(), size_t(synthetic.outputLandmarkNum));
    for (int i = 0; i < synthetic.outputLandmarkNum; ++i) {
        EXPECT_FLOAT_EQ(mesh.landmarks[size_t(i)].x, fitted.landmarks[3 * i] / float(kW)) << i;
        EXPECT_FLOAT_EQ(mesh.landmarks[size_t(i)].y, 1.0f - fitted.landmarks[3 * i + 1] / float(kH)) << i;
        EXPECT_EQ(mesh.landmarks[size_t(i)].z, 0.0f);
    }
    // The fitted nose tip lands near the input's.
    EXPECT_NEAR(fitted.landmarks[3 * 46], points[2 * 46], 3.0);
    EXPECT_NEAR(fitted.landmarks[3 * 46 + 1], points[2 * 46 + 1], 3.0);
    EXPECT_EQ(mesh.vertexes.size(), size_t(synthetic.vertexNum));
    EXPECT_EQ(mesh.param.size(), size_t(synthetic.type == 0 ? synthetic.paramNum : fitted.param_count));

    ASSERT_TRUE(buffer->config);
    const FaceMeshConfig& topology = *buffer->config;
    EXPECT_EQ(topology.num_vertex, synthetic.vertexNum);
    EXPECT_EQ(topology.num_flist, synthetic.triangleIndexNum / 3);
    EXPECT_EQ(topology.num_landmark_triangle, synthetic.landmarkTriangleIndexNum / 3);
    EXPECT_EQ(topology.mum_landmark, synthetic.outputLandmarkNum);
    EXPECT_EQ(topology.num_param, result.config.num_param);
    EXPECT_EQ(topology.flist.size(), synthetic.triangles.size());
    EXPECT_EQ(topology.uvs.size(), synthetic.uv.size() / 2);
    node->destroy();
    vision::ModuleRegistry<vision::FaceFittingApi>::set(nullptr);
}

INSTANTIATE_TEST_SUITE_P(ModelTypes, FaceFittingRealModule,
                         ::testing::Values(Case{1, "facefitting/zv_facefitting1220_v2.0.model"},
                                           Case{0, "facefitting/zv_facefitting845_v2.1.model"}),
                         [](const ::testing::TestParamInfo<Case>& i) { return "type" + std::to_string(i.param.type); });

}  // namespace
