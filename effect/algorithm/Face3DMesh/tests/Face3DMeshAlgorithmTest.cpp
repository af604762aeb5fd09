// The 3D face mesh wrapper against the scripted face-fitting module.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "algorithm_graph/Algorithm/Common/ZaskHandleInfos.h"
#include "algorithm_graph/Base/ZaskAlgorithmHandleManager.h"
#include "effect/algorithm/Face3DMesh/Face3DMeshAlgorithm.h"
#include "effect/base/ResourceFinder.h"
#include "render_core/core/CBundle.h"
#include "vision/api/testing/ScriptedFaceFamilyModules.h"

using VQE::Face3DMeshAlgorithm;
using vision::testing::ScriptedFaceFittingModule;

namespace {

struct FittingModels {
    std::string path;
    FittingModels() {
        char name[] = "/tmp/calv_mesh_XXXXXX";
        path = mkdtemp(name);
        mkdir((path + "/facefitting").c_str(), 0755);
        std::ofstream(path + "/facefitting/zv_facefitting845_v2.1.model") << "m845";
        std::ofstream(path + "/facefitting/zv_facefitting1220_v2.0.model") << "m1220";
    }
    ~FittingModels() {
        ResFinder::GetResCollect()->detach(this);
        std::system(("rm -rf " + path).c_str());
    }
};

VqeRequirement meshRequirement(uint64_t subOptions) {
    VqeRequirement req;
    req.setAlgorithm(9);
    req.algorithmParam = subOptions;
    return req;
}

class MeshTest : public ::testing::Test {
protected:
    void SetUp() override {
        Zask::registerZaskHandleInfoCreators();
        finder = std::make_unique<ResourceFinder>(&models, ResourceFinder::createFromFileDir(&models, models.path.c_str()),
                                                  nullptr);
        pixels.assign(64, 1);
    }
    void setFaces(int n) {
        faces.face_info.face_count = n;
        faces.image_face_info.face_count = n;
        for (int i = 0; i < n; ++i) faces.image_face_info.base_infos[i].id = 10 + i;
        faces.image_width = 8;
        faces.image_height = 6;
        bundle.SetHandle("facedetect", &faces);
    }
    algorithm_result_face_mesh_st* run(Face3DMeshAlgorithm& w) {
        w.process(pixels.data(), 4, 4, 0, 0, bundle, 1, 1, nullptr);
        return static_cast<algorithm_result_face_mesh_st*>(bundle.GetHandle("3dfacemesh"));
    }

    ScriptedFaceFittingModule module;
    FittingModels models;
    std::unique_ptr<ResourceFinder> finder;
    std::vector<uint8_t> pixels;
    algorithm_result_face_st faces;
    VRC::CBundle bundle;
};

TEST_F(MeshTest, SubOptionsChooseTheModelAndSolverParameters) {
    struct Case {
        const char* name;
        uint64_t subOptions;
        const char* load;
        std::vector<std::string> params;
    } const cases[] = {
        {"845 and 1220", 2 | 4, "model=m845, type=0",
         {"id=1, value=10000)", "id=5, value=0.795)"}},
        {"1220", 4, "model=m1220, type=1", {"id=6, value=0)"}},
        {"perspective", 8, "model=m1220, type=1", {"id=6, value=1)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        module.clearCalls();
        {
            Face3DMeshAlgorithm w;
            ASSERT_EQ(w.init(finder.get()), 0);
            ASSERT_EQ(w.enableAlgorithm(meshRequirement(c.subOptions)), 0);
            EXPECT_NE(module.last("FaceFitting_InitModelFromBuf2").find(c.load), std::string::npos);
            std::vector<std::string> params;
            for (const std::string& call : module.calls) {
                if (call.rfind("FaceFitting_SetParam2", 0) == 0) params.push_back(call.substr(call.find("id=")));
            }
            EXPECT_EQ(params, c.params);
        }
        EXPECT_EQ(module.liveHandles(), 0);
        EXPECT_EQ(module.liveMemory, 0);
    }
}

TEST_F(MeshTest, SevenFacesFitSixAndTheSwapVariantFollowsTheMeshMode) {
    Face3DMeshAlgorithm w;
    ASSERT_EQ(w.init(finder.get()), 0);
    ASSERT_EQ(w.enableAlgorithm(meshRequirement(4)), 0);
    setFaces(7);
    algorithm_result_face_mesh_st* r = run(w);
    EXPECT_EQ(module.lastInputFaces, 6);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->face_mesh_info_count, 6);
    EXPECT_EQ(r->face_mesh_info[5].id, 15);
    EXPECT_EQ(r->view_width, 8);
    ASSERT_NE(r->face_mesh_cfg, nullptr);
    EXPECT_EQ(r->face_mesh_cfg->version_code, 7);
    EXPECT_EQ(module.count("FaceFitting_DoFitting3dMesh2ForSwapperMe"), 0);

    w.setAlgorithmIntParam("Face3DMeshMode", 1);
    EXPECT_EQ(w.getAlgorithmIntParam("Face3DMeshMode"), 1);
    run(w);
    EXPECT_EQ(module.count("FaceFitting_DoFitting3dMesh2ForSwapperMe"), 1);

    // A failed fitting keeps the previous record.
    module.answers["FaceFitting_DoFitting3dMesh2ForSwapperMe"] = -1;
    setFaces(2);
    EXPECT_EQ(run(w)->face_mesh_info_count, 6);
}

TEST_F(MeshTest, SwitchingTo845DropsTheSharedModuleForAPrivateOne) {
    Zask::ZaskAlgorithmHandleManager manager;
    Face3DMeshAlgorithm w;
    w.setHandleManager(&manager);
    ASSERT_EQ(w.init(finder.get()), 0);
    ASSERT_EQ(w.enableAlgorithm(meshRequirement(4)), 0);
    EXPECT_TRUE(w.moduleShared());
    void* shared = w.module();
    EXPECT_EQ(manager.getHandle(Zask::FACE_FITTING)->getUseCount(), 1);

    ASSERT_EQ(w.enableAlgorithm(meshRequirement(2)), 0);
    EXPECT_EQ(w.mode(), 0);
    EXPECT_FALSE(w.moduleShared());
    EXPECT_NE(w.module(), shared);
    EXPECT_EQ(manager.getHandle(Zask::FACE_FITTING)->getUseCount(), 0);
    w.release();
    manager.cleanUnusedHandle();
    EXPECT_EQ(module.liveHandles(), 0);
    EXPECT_EQ(module.badReleases(), 0);
}

// The record carries the module's per-face meshes as they are, the model in
// use and the result memory they live in; release leaves no record pointing
// into freed memory.
TEST_F(MeshTest, RecordCarriesTheMeshesTheModeAndTheResultMemory) {
    Face3DMeshAlgorithm w;
    ASSERT_EQ(w.init(finder.get()), 0);
    ASSERT_EQ(w.enableAlgorithm(meshRequirement(4)), 0);
    setFaces(2);
    algorithm_result_face_mesh_st* r = run(w);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->mode, 1);
    ASSERT_NE(r->result_memory, nullptr);
    const vision::FaceFittingResult* memory1220 = r->result_memory;
    EXPECT_EQ(r->face_mesh_info_count, 2);
    EXPECT_EQ(std::memcmp(r->face_mesh_info, memory1220->faces, sizeof(r->face_mesh_info)), 0);
    EXPECT_EQ(r->face_mesh_info[1].id, 11);
    EXPECT_EQ(r->face_mesh_info[1].vertex, module.vertexes.data());
    EXPECT_FLOAT_EQ(r->face_mesh_info[1].model[15], 115.0f);
    EXPECT_FLOAT_EQ(r->face_mesh_info[1].tvec[2], 2.0f);
    // The topology's counts by name (the graph adapter fills the same fields).
    ASSERT_NE(r->face_mesh_cfg, nullptr);
    EXPECT_EQ(r->face_mesh_cfg->num_vertex, module.vertexNum);
    EXPECT_EQ(r->face_mesh_cfg->mum_landmark, module.landmarkNum);
    EXPECT_EQ(r->face_mesh_cfg->num_flist, module.flistNum);
    EXPECT_EQ(r->face_mesh_cfg->num_param, module.paramNum);

    std::unique_ptr<algorithm_result_face_mesh_st> copy(r->clone());
    EXPECT_EQ(copy->mode, 1);
    EXPECT_EQ(copy->result_memory, memory1220);

    ASSERT_EQ(w.enableAlgorithm(meshRequirement(2)), 0);
    r = run(w);
    EXPECT_EQ(r->mode, 0);
    ASSERT_NE(r->result_memory, nullptr);
    EXPECT_NE(r->result_memory, memory1220);
    EXPECT_EQ(r->face_mesh_info_count, 2);

    w.release();
    EXPECT_EQ(r->result_memory, nullptr);
    EXPECT_EQ(r->mode, 0);
    EXPECT_EQ(r->face_mesh_info_count, 0);
    EXPECT_EQ(module.liveMemory, 0);
}

}  // namespace
