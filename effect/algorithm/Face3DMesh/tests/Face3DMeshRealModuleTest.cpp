// The 3D face mesh task over the real face fitting module, sharing the
// model type 1 handle with the graph's face fitting node.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "algorithm_graph/Algorithm/Common/AlgorithmNodeStatus.h"
#include "algorithm_graph/Algorithm/Common/ZaskHandleInfos.h"
#include "algorithm_graph/Algorithm/Face/FaceBuffer.h"
#include "algorithm_graph/Algorithm/FaceFitting/AlgorithmFaceFitting.h"
#include "algorithm_graph/Base/ZaskAlgorithmHandleManager.h"
#include "algorithm_graph/tests/FaceNodeTestSupport.h"
#include "effect/algorithm/Face3DMesh/Face3DMeshAlgorithm.h"
#include "effect/base/ResourceFinder.h"
#include "render_core/core/CBundle.h"
#include "vision/api/FaceFittingApi.h"
#include "vision/modules/facefitting/src/FaceFittingModuleTable.h"
#include "vision/modules/facefitting/src/LinearMorphableModel2.h"
#include "vision/modules/facefitting/testing/SyntheticFaceModel.h"

namespace ft = vorpa::fitting::testing;

namespace {

constexpr int kW = 1280;
constexpr int kH = 720;

struct RealModels {
    std::string path;
    ft::SyntheticModel model1 = ft::makeFaceModel(1);
    RealModels() {
        char name[] = "/tmp/calv_mesh_real_XXXXXX";
        path = mkdtemp(name);
        mkdir((path + "/facefitting").c_str(), 0755);
        EXPECT_TRUE(ft::writeModelFile(model1, path + "/facefitting/zv_facefitting1220_v2.0.model"));
        EXPECT_TRUE(ft::writeModelFile(ft::makeFaceModel(0), path + "/facefitting/zv_facefitting845_v2.1.model"));
    }
    ~RealModels() {
        ResFinder::GetResCollect()->detach(this);
        std::system(("rm -rf " + path).c_str());
    }
};

TEST(Face3DMeshRealModule, TaskSharesTheNodesHandleAndCarriesTheFittedMeshes) {
    vorpa::RegisterFaceFittingModule();
    Zask::registerZaskHandleInfoCreators();
    RealModels models;
    vorpa::fitting::LinearMorphableModel2 model;
    ASSERT_TRUE(model.loadModelFromFile((models.path + "/facefitting/zv_facefitting1220_v2.0.model").c_str(),
                                        ft::kModelSize1));
    const double pose[6] = {0.0, -0.15, 0.05, 4.0, 2.0, 55.0};
    cv::Mat coeffs = cv::Mat::zeros(1, model.m_basisNum, CV_32F);
    coeffs.at<float>(0) = 1.0f;
    const std::vector<float> points = ft::renderLandmarks(model, pose, coeffs, {float(kH), kW / 2.0f, kH / 2.0f}, kW, kH);

    // The graph's node creates the type 1 handle and hands it to the manager.
    Zask::ZaskAlgorithmHandleManager manager;
    facetest::NodeWorld world(kW, kH);
    world.finder = facetest::FolderResourceFinder(models.path);
    facetest::ExecuteWatch watch;
    LustrinEngine::SharePtr<Zask::FaceMidBuffer> faces(new Zask::FaceMidBuffer());
    world.context.inputMidBuffers[1] = faces.get();
    AIFaceInfoBase& nodeFace = faces->faceInfo.base_infos[0];
    for (int i = 0; i < 106; ++i) nodeFace.points_array[i] = {points[2 * i], points[2 * i + 1]};
    nodeFace.id = 4;
    faces->faceInfo.face_count = 1;
    auto node = facetest::makeNode<Zask::AlgorithmFaceFitting>(world.app.get());
    node->attachZaskAlgorithmHandleManager(&manager);
    facetest::watchExecute(*node, watch);
    Zask::ZaskAlgorithmConfig config;
    config.type = Zask::FACE_FITTING;
    node->preConfig(config);
    ASSERT_EQ(facetest::runFrame(*node, world.context, watch), uint32_t(Zask::NODE_STATUS_SUCCESS));

    ResourceFinder finder(&models, ResourceFinder::createFromFileDir(&models, models.path.c_str()), nullptr);
    VQE::Face3DMeshAlgorithm task;
    task.setHandleManager(&manager);
    ASSERT_EQ(task.init(&finder), 0);
    VqeRequirement req;
    req.setAlgorithm(9);
    req.algorithmParam = 8;  // model type 1, perspective
    ASSERT_EQ(task.enableAlgorithm(req), 0);
    EXPECT_TRUE(task.moduleShared());
    EXPECT_EQ(task.module(), node->getModuleHandle());

    algorithm_result_face_st taskFaces;
    taskFaces.face_info.face_count = 1;
    taskFaces.image_face_info.face_count = 1;
    AIFaceInfoBase& face = taskFaces.image_face_info.base_infos[0];
    for (int i = 0; i < 106; ++i) face.points_array[i] = {points[2 * i], points[2 * i + 1]};
    face.id = 4;
    taskFaces.image_width = kW;
    taskFaces.image_height = kH;
    VRC::CBundle bundle;
    bundle.SetHandle("facedetect", &taskFaces);
    std::vector<uint8_t> pixels(64, 1);
    task.process(pixels.data(), 4, 4, 0, 0, bundle, 1, 1, nullptr);
    auto* r = static_cast<algorithm_result_face_mesh_st*>(bundle.GetHandle("3dfacemesh"));
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(r->face_mesh_info_count, 1);
    const face_fitting_mesh_info_st& mesh = r->face_mesh_info[0];
    EXPECT_EQ(mesh.id, 4);
    EXPECT_EQ(mesh.vertex_count, 3 * models.model1.vertexNum);
    EXPECT_EQ(mesh.landmark_count, 3 * models.model1.outputLandmarkNum);
    // The fitted landmarks follow the input.
    EXPECT_NEAR(mesh.landmark[3 * 46], points[2 * 46], 3.0);
    EXPECT_NEAR(mesh.landmark[3 * 46 + 1], points[2 * 46 + 1], 3.0);
    ASSERT_NE(r->face_mesh_cfg, nullptr);
    EXPECT_EQ(r->face_mesh_cfg->num_vertex, models.model1.vertexNum);
    EXPECT_EQ(r->face_mesh_cfg->num_flist, models.model1.triangleIndexNum / 3);
    EXPECT_EQ(r->face_mesh_cfg->mum_landmark, models.model1.outputLandmarkNum);
    EXPECT_EQ(r->face_mesh_cfg->num_param, mesh.param_count);
    EXPECT_EQ(r->face_mesh_cfg->flist_count, models.model1.triangleIndexNum);

    task.release();
    node->destroy();
    manager.cleanUnusedHandle();
    vision::ModuleRegistry<vision::FaceFittingApi>::set(nullptr);
}

}  // namespace
