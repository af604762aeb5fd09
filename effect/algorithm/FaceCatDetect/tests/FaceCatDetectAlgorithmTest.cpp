// The cat face wrapper against the scripted cat face module.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "effect/algorithm/FaceCatDetect/FaceCatDetectAlgorithm.h"
#include "effect/base/ResourceFinder.h"
#include "effect/effect_framework/algorithm/AlgorithmResultFace.h"
#include "render_core/core/CBundle.h"
#include "vision/api/testing/ScriptedCatFaceModule.h"

using VQE::FaceCatDetectAlgorithm;
using vision::testing::ScriptedCatFaceModule;

namespace {

struct CatModels {
    std::string path;
    explicit CatModels(bool withModel) {
        char name[] = "/tmp/calv_cat_XXXXXX";
        path = mkdtemp(name);
        mkdir((path + "/catmodel").c_str(), 0755);
        if (withModel) std::ofstream(path + "/catmodel/zv_catface_v3.0.model") << "cat";
    }
    ~CatModels() {
        ResFinder::GetResCollect()->detach(this);
        std::system(("rm -rf " + path).c_str());
    }
};

class CatFaceTest : public ::testing::Test {
protected:
    std::unique_ptr<FaceCatDetectAlgorithm> ready() {
        auto w = std::make_unique<FaceCatDetectAlgorithm>();
        ResourceFinder f(&models, ResourceFinder::createFromFileDir(&models, models.path.c_str()), nullptr);
        EXPECT_EQ(w->init(&f), 0);
        VqeRequirement req;
        req.setAlgorithm(7);
        w->enableAlgorithm(req);
        return w;
    }
    algorithm_result_cat_face_st* run(FaceCatDetectAlgorithm& w, int format = 0, float sx = 1, float sy = 1) {
        w.process(pixels.data(), 4, 4, 0, format, bundle, sx, sy, nullptr);
        return static_cast<algorithm_result_cat_face_st*>(bundle.GetHandle("catfacedetect"));
    }

    ScriptedCatFaceModule module;
    CatModels models{true};
    std::vector<uint8_t> pixels = std::vector<uint8_t>(64, 1);
    VRC::CBundle bundle;
};

TEST_F(CatFaceTest, InitCodes) {
    {
        auto w = ready();
        EXPECT_EQ(module.last("CF_CreateHandlerFromBuf"), "CF_CreateHandlerFromBuf(model=cat, max=10)");
        EXPECT_EQ(module.liveHandles(), 1);
    }
    EXPECT_EQ(module.liveHandles(), 0);

    CatModels empty(false);
    ResourceFinder f(&empty, ResourceFinder::createFromFileDir(&empty, empty.path.c_str()), nullptr);
    FaceCatDetectAlgorithm missing;
    EXPECT_EQ(missing.init(&f), -28);
    EXPECT_EQ(missing.moduleHandle(), nullptr);

    module.answers["CF_CreateHandlerFromBuf"] = -4;
    ResourceFinder g(&models, ResourceFinder::createFromFileDir(&models, models.path.c_str()), nullptr);
    FaceCatDetectAlgorithm refused;
    EXPECT_EQ(refused.init(&g), -28);
    EXPECT_EQ(module.liveHandles(), 0);
}

TEST_F(CatFaceTest, FacesAreScaledToFrameCoordinatesAndTruncated) {
    module.result.face_count = 1;
    vision::CatFaceInfo& cat = module.result.faces[0];
    cat.rect = {3, 10, 79, 15};
    cat.points_array[0] = {10.0f, 10.0f};
    cat.id = 12;
    cat.yaw = 7.0f;
    cat.roll = 99.0f;
    cat.action = 4;
    auto w = ready();
    algorithm_result_cat_face_st* r = run(*w, 0, 2.0f, 0.5f);
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(r->face_count, 1);
    EXPECT_FLOAT_EQ(r->faces[0].points_array[0].x, 20.0f);
    EXPECT_FLOAT_EQ(r->faces[0].points_array[0].y, 5.0f);
    EXPECT_EQ(r->faces[0].rect[0], 6);
    EXPECT_EQ(r->faces[0].rect[3], 7);  // 7.5 truncated
    EXPECT_EQ(r->faces[0].id, 12);
    EXPECT_EQ(r->faces[0].action, 4u);
    EXPECT_FLOAT_EQ(r->faces[0].extra[0], 7.0f);
    EXPECT_FLOAT_EQ(r->faces[0].extra[1], 99.0f);
    EXPECT_NE(module.last("CF_DoPredict").find("format=0, width=4, height=4, stride=16"), std::string::npos);

    // 7.9 truncates toward zero.
    module.result.faces[0].rect = {79, 0, 0, 0};
    r = run(*w, 0, 0.1f, 1.0f);
    EXPECT_EQ(r->faces[0].rect[0], 7);
}

TEST_F(CatFaceTest, RefusedRunsKeepThePreviousRecord) {
    module.result.face_count = 2;
    auto w = ready();
    ASSERT_EQ(run(*w)->face_count, 2);
    module.result.face_count = 0;
    for (int format : {2, 3, 4, 5}) {
        EXPECT_EQ(run(*w, format)->face_count, 2) << format;
    }
    module.answers["CF_DoPredict"] = -1;
    EXPECT_EQ(run(*w)->face_count, 2);
    module.answers["CF_DoPredict"] = 0;
    EXPECT_EQ(run(*w)->face_count, 0);
    module.result.face_count = 50;  // never beyond the record
    EXPECT_EQ(run(*w)->face_count, 10);
}

}  // namespace
