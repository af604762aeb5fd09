// The teeth, face outline, gaze and face-part beauty nodes over the real
// modules: each package is found through the resource finder and built from
// networks with known answers.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <opencv2/calib3d.hpp>

#include "algorithm_graph/Algorithm/Common/AlgorithmNodeStatus.h"
#include "algorithm_graph/Algorithm/Face/FaceBuffer.h"
#include "algorithm_graph/Algorithm/FaceNewLandmark/AlgorithmFaceNewLandmark.h"
#include "algorithm_graph/Algorithm/FaceNewLandmark/FaceNewLandmarkBuffer.h"
#include "algorithm_graph/Algorithm/FacePartBeauty/AlgorithmFacePartBeauty.h"
#include "algorithm_graph/Algorithm/FacePartBeauty/FacePartBeautyBuffer.h"
#include "algorithm_graph/Algorithm/GazeEstimation/AlgorithmGazeEstimation.h"
#include "algorithm_graph/Algorithm/GazeEstimation/GazeEstimationBuffer.h"
#include "algorithm_graph/Algorithm/Teeth/AlgorithmTeeth.h"
#include "algorithm_graph/Algorithm/Teeth/TeethBuffer.h"
#include "algorithm_graph/tests/FaceNodeTestSupport.h"
#include "vision/api/FaceNewLandmarkApi.h"
#include "vision/api/FacePartBeautyApi.h"
#include "vision/api/GazeApi.h"
#include "vision/api/TeethApi.h"
#include "vision/core/testing/TestNets.h"
#include "vision/modules/FaceNewLandmark/src/FaceNewLandmarkModuleTable.h"
#include "vision/modules/FaceNewLandmark/src/PartPredictor.h"
#include "vision/modules/facepartbeauty/src/FacePartBeautyModuleTable.h"
#include "vision/modules/gaze_estimation/src/GazeModuleTable.h"
#include "vision/modules/teeth/src/TeethModuleTable.h"
#include "vision/modules/teeth/src/TeethObj.h"

using namespace Zask;
using LustrinEngine::SharePtr;
using vorpa::testing::ModelOf;
using vorpa::testing::NetForm;
using vorpa::testing::PackNets;
using vorpa::testing::TestNetBuilder;

namespace {

// A constant head of `values` behind a global pool of a side x side input.
vorpa::testing::TestNet Constant(NetForm form, int h, int w, int c, const std::string& out,
                                 const std::vector<float>& values) {
    return TestNetBuilder(form, h, w, c).GlobalPool("g", "data").Constant(out, "g", values).Build({out});
}

std::string Place(const std::string& root, const std::string& relative, const std::string& bytes) {
    const std::filesystem::path path = std::filesystem::path(root) / relative;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
}

struct RealWorld {
    explicit RealWorld(const std::string& name, uint32_t w, uint32_t h) : world(w, h) {
        root = std::string(CALV_TEST_OUTPUT_DIR) + "/" + name;
        world.finder = facetest::FolderResourceFinder(root);
        faces = SharePtr<FaceMidBuffer>(new FaceMidBuffer());
        faceBuffer = SharePtr<FaceBuffer>(new FaceBuffer());
        world.context.inputMidBuffers[1] = faces.get();
        world.context.inputBuffers[1] = faceBuffer.get();
        world.context.executeIndex = 0;
        world.context.userValue = -1;
        for (size_t i = 0; i < world.pixels.size(); ++i) world.pixels[i] = uint8_t((i * 37) % 251);
    }
    std::string root;
    facetest::NodeWorld world;
    facetest::ExecuteWatch watch;
    SharePtr<FaceMidBuffer> faces;
    SharePtr<FaceBuffer> faceBuffer;
};

}  // namespace

TEST(FaceCropRealModulesTest, TeethNodeReportsTheModulesPoints) {
    vorpa::RegisterTeethModule();
    RealWorld w("teeth-real-module", 256, 256);
    std::vector<float> offsets(16, 0.0f);
    Place(w.root, "teethmodel/zv_teeth_v2.0.model",
          PackNets({ModelOf("teeth8pts", Constant(NetForm::kInt16, 112, 112, 3, "pred_landmark", offsets))}, "teeth"));
    AIFaceInfoBase& face = w.faces->faceInfo.base_infos[0];
    const std::vector<float>& mean = vorpa::teeth::TeethMeanFace();
    for (int i = 0; i < 106; ++i) face.points_array[i] = {mean[2 * i] + 100, mean[2 * i + 1] + 100};
    face.id = 5;
    w.faces->faceInfo.face_count = 1;
    auto node = facetest::makeNode<AlgorithmTeeth>(w.world.app.get());
    node->updateFloatParam({{"teeth_use_mouth_filter", 0.0f}, {"teeth_use_teeth_filter", 0.0f}});
    facetest::watchExecute(*node, w.watch);
    ASSERT_EQ(facetest::runFrame(*node, w.world.context, w.watch), uint32_t(NODE_STATUS_SUCCESS));
    auto* buffer = dynamic_cast<TeethBuffer*>(w.world.container->getBuffer(w.world.context.nodeId, 0));
    ASSERT_NE(buffer, nullptr);
    ASSERT_EQ(buffer->faces.size(), 1u);
    ASSERT_NE(buffer->faces[0].get(), nullptr);
    EXPECT_EQ(buffer->faces[0]->faceId, 5);
    // The teeth mean shape in the frame (first sight is unsmoothed), which
    // the node publishes divided by the frame size.
    EXPECT_NEAR(buffer->faces[0]->points[0], (vorpa::teeth::TeethMeanShape()[0] + 100) / 256, 1e-5);
    EXPECT_NEAR(buffer->faces[0]->points[15], (vorpa::teeth::TeethMeanShape()[15] + 100) / 256, 1e-5);
    node->destroy();
    vision::ModuleRegistry<vision::TeethApi>::set(nullptr);
}

namespace {

// The module's outline free, counted on the way through.
int g_outlineFrees = 0;
void (*g_realOutlineFree)(vision::FaceOutlineResult*) = nullptr;
void countedOutlineFree(vision::FaceOutlineResult* outline) {
    ++g_outlineFrees;
    g_realOutlineFree(outline);
}

}  // namespace

// The world (and so the intermediate buffer holding the outline memory) goes
// after the module is unregistered: the memory is still given back to it.
TEST(FaceCropRealModulesTest, OutlineNodePublishesNormalisedOutlines) {
    vorpa::RegisterFaceNewLandmarkModule();
    static vision::FaceNewLandmarkApi counted = *vision::ModuleRegistry<vision::FaceNewLandmarkApi>::get();
    g_realOutlineFree = counted.FaceNewLandmark_FreeResultMemoryFaceoutline;
    counted.FaceNewLandmark_FreeResultMemoryFaceoutline = countedOutlineFree;
    vision::ModuleRegistry<vision::FaceNewLandmarkApi>::set(&counted);
    g_outlineFrees = 0;
    {
        RealWorld w("outline-real-module", 256, 200);
        Place(w.root, "facenewlandmarkmodel/zv_face_new_landmark_v2.0.model",
              PackNets({ModelOf("face_outline_net",
                                Constant(NetForm::kInt16, 120, 120, 3, "fc_landmark_s1", std::vector<float>(176, 0.0f)))},
                       "facenewlandmark"));
        AIFaceInfoBase& face = w.faces->faceInfo.base_infos[0];
        const std::vector<float>& mean = vorpa::module::FaceNewLandmark::OutlineMeanFace();
        for (int i = 0; i < 106; ++i) face.points_array[i] = {mean[2 * i] + 60, mean[2 * i + 1] + 40};
        face.id = 8;
        w.faces->faceInfo.face_count = 1;
        auto node = facetest::makeNode<AlgorithmFaceNewLandmark>(w.world.app.get());
        facetest::watchExecute(*node, w.watch);
        ASSERT_EQ(facetest::runFrame(*node, w.world.context, w.watch), uint32_t(NODE_STATUS_SUCCESS));
        auto* buffer = dynamic_cast<FaceNewLandmarkBuffer*>(w.world.container->getBuffer(w.world.context.nodeId, 0));
        ASSERT_NE(buffer, nullptr);
        ASSERT_EQ(buffer->landmarks.size(), 1u);
        EXPECT_EQ(buffer->landmarks[0]->faceID, 8);
        const auto& outline = vorpa::module::FaceNewLandmark::MeanOutline();
        EXPECT_NEAR(buffer->landmarks[0]->points[0].x, (outline[0] + 60) / 256, 1e-4);
        // The node publishes y upwards.
        EXPECT_NEAR(buffer->landmarks[0]->points[0].y, 1 - (outline[1] + 40) / 200, 1e-4);
        node->destroy();
        vision::ModuleRegistry<vision::FaceNewLandmarkApi>::set(nullptr);
        EXPECT_EQ(g_outlineFrees, 0);
    }
    EXPECT_EQ(g_outlineFrees, 1);
}

TEST(FaceCropRealModulesTest, GazeNodeReportsAValidFace) {
    vorpa::RegisterGazeModule();
    RealWorld w("gaze-real-module", 720, 1280);
    const auto eye = Constant(NetForm::kInt8, 64, 96, 3, "fcn/conv", {0.5f, -0.5f});
    const auto fusion = TestNetBuilder(NetForm::kFloat, 1, 1, 8).Constant("fc2", "data", {0.1f, 0, 0.1f, 0}).Build({"fc2"});
    Place(w.root, "gazeestimationmodel/zv_gaze_v3.0.model", PackNets({ModelOf("net0", eye), ModelOf("net1", fusion)}, "gaze"));
    const std::vector<cv::Point3f> model = {{-45.0967681f, -0.483773045f, 2.39702984f},
                                            {-21.3128582f, 0.483773045f, -2.39702984f},
                                            {21.3128582f, 0.483773045f, -2.39702984f},
                                            {45.0967681f, -0.483773045f, 2.39702984f},
                                            {-26.2995769f, 68.5950353f, 0.0f},
                                            {26.2995769f, 68.5950353f, 0.0f}};
    const double f = 640.0 / std::tan(60 * 0.0027777778 * 3.1415);
    std::vector<cv::Point2f> p;
    cv::projectPoints(model, cv::Vec3d(0, 0.1, 0), cv::Vec3d(0, 0, 500), cv::Matx33d(f, 0, 360, 0, f, 640, 0, 0, 1),
                      cv::Mat(), p);
    AIFaceInfoBase& face = w.faces->faceInfo.base_infos[0];
    const int idx[6] = {52, 55, 58, 61, 84, 90};
    for (int k = 0; k < 6; ++k) face.points_array[idx[k]] = {p[size_t(k)].x, p[size_t(k)].y};
    face.id = 3;
    w.faces->faceInfo.face_count = 1;
    auto node = facetest::makeNode<AlgorithmGazeEstimation>(w.world.app.get());
    facetest::watchExecute(*node, w.watch);
    ASSERT_EQ(facetest::runFrame(*node, w.world.context, w.watch), uint32_t(NODE_STATUS_SUCCESS));
    auto* buffer = dynamic_cast<GazeEstimationBuffer*>(w.world.container->getBuffer(w.world.context.nodeId, 0));
    ASSERT_NE(buffer, nullptr);
    ASSERT_EQ(buffer->infos.size(), 1u);
    EXPECT_TRUE(buffer->infos[0]->valid);
    EXPECT_EQ(buffer->infos[0]->face_id, 3);
    EXPECT_NEAR(buffer->infos[0]->head_t[2], 500.0f, 1.0f);
    node->destroy();
    vision::ModuleRegistry<vision::GazeApi>::set(nullptr);
}

TEST(FaceCropRealModulesTest, FacePartBeautyNodeScoresTheModulesFeature) {
    vorpa::RegisterFacePartBeautyModule();
    RealWorld w("facepartbeauty-real-module", 200, 200);
    std::vector<float> feature(256, 0.0f);
    feature[1] = 0.75f;
    Place(w.root, "facepartbeautymodel/zv_facepartbeauty_v2.0.model",
          PackNets({ModelOf("facefeature", Constant(NetForm::kInt16, 112, 112, 3, "pre_fc1", feature))},
                   "facepartbeauty"));
    AIFaceInfoBase& face = w.faces->faceInfo.base_infos[0];
    face.points_array[74] = {60, 60};
    face.points_array[77] = {80, 60};
    face.points_array[84] = {50, 110};
    face.points_array[90] = {90, 110};
    face.id = 4;
    w.faces->faceInfo.face_count = 1;
    auto node = facetest::makeNode<AlgorithmFacePartBeauty>(w.world.app.get());
    facetest::watchExecute(*node, w.watch);
    ASSERT_EQ(facetest::runFrame(*node, w.world.context, w.watch), uint32_t(NODE_STATUS_SUCCESS));
    auto* buffer = dynamic_cast<FacePartBeautyBuffer*>(w.world.container->getBuffer(w.world.context.nodeId, 0));
    ASSERT_NE(buffer, nullptr);
    ASSERT_EQ(buffer->info->faceNum, 1);
    ASSERT_EQ(buffer->info->faces.size(), 1u);
    ASSERT_EQ(buffer->info->faces[0].features.size(), 256u);
    EXPECT_FLOAT_EQ(buffer->info->faces[0].features[1], 0.75f);
    EXPECT_EQ(buffer->info->faces[0].beauty_score.size(), 5u);
    node->destroy();
    vision::ModuleRegistry<vision::FacePartBeautyApi>::set(nullptr);
}
