// The face wrapper on the frame-task path with a real context: the system
// reads a real texture back at the pre-processing size, the wrapper hands
// exactly those pixels to the face module and maps the faces back to frame
// coordinates with the read-back's scales.

#include <gtest/gtest.h>

#include <GLES3/gl3.h>

#include <sys/stat.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "effect/algorithm/FaceDetect/FaceDetectAlgorithmZV.h"
#include "effect/algorithm/FaceDetect/tests/FaceModelFiles.h"
#include "effect/base/ResourceFinder.h"
#include "effect/base/tests/EffectManagerTestSupport.h"
#include "effect/effect_framework/algorithm/AlgorithmFactory.h"
#include "effect/effect_framework/algorithm/AlgorithmPreProcessConfig.h"
#include "effect/effect_framework/algorithm/AlgorithmResultFace.h"
#include "effect/effect_framework/algorithm/FaceDisplaySize.h"
#include "effect/effect_framework/algorithm/AlgorithmSystem.h"
#include "render_core/core/CBundle.h"
#include "vision/api/testing/ScriptedFaceModules.h"

using namespace VQE;
using vision::testing::ScriptedFaceModule;

namespace {

constexpr int kSrcW = 320;
constexpr int kSrcH = 180;
constexpr int kPreW = 160;
constexpr int kPreH = 90;

// Red rises left to right, green top to bottom (texture row 0 is the image's
// first row), so both the scaling and the row order show in the read-back.
float redAt(float x) { return x * 255.0f / (kSrcW - 1); }
float greenAt(float y) { return y * 255.0f / (kSrcH - 1); }

struct FaceModels {
    std::string path;
    FaceModels() {
        char name[] = "/tmp/calv_glface_XXXXXX";
        path = mkdtemp(name);
        face_test::writeFaceModels(path);
    }
    ~FaceModels() {
        ResFinder::GetResCollect()->detach(this);
        std::system(("rm -rf " + path).c_str());
    }
};

class GlFaceDetectFrameTask : public em_test::GlEffectManagerFixture {
protected:
    void SetUp() override {
        em_test::GlEffectManagerFixture::SetUp();
        ASSERT_NE(manager->renderManager(), nullptr);
        manager->renderManager()->initRenderEngine();
        source = makeTarget(kSrcW, kSrcH);
        std::vector<unsigned char> pixels(static_cast<size_t>(kSrcW) * kSrcH * 4);
        for (int y = 0; y < kSrcH; ++y)
            for (int x = 0; x < kSrcW; ++x) {
                unsigned char* p = &pixels[(static_cast<size_t>(y) * kSrcW + x) * 4];
                p[0] = static_cast<unsigned char>(redAt(float(x)) + 0.5f);
                p[1] = static_cast<unsigned char>(greenAt(float(y)) + 0.5f);
                p[2] = 0;
                p[3] = 255;
            }
        glBindTexture(GL_TEXTURE_2D, source.texture);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kSrcW, kSrcH, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        glBindTexture(GL_TEXTURE_2D, 0);

        ASSERT_EQ(FaceDetectAlgorithmZV::registerAlgorithm(), 1);
        finder = std::make_unique<ResourceFinder>(&models, ResourceFinder::createFromFileDir(&models, models.path.c_str()),
                                                  nullptr);
        system = std::make_unique<AlgorithmSystem>();
        ASSERT_EQ(system->init(finder.get(), "gl", manager->getEventSystem()), 0);
        system->setRenderManager(manager->renderManager());
        system->setDisplayMetric(kSrcW, kSrcH);
        bundle.SetBool("device_rotation_forward", true);
        module.keepPixels = true;
    }
    void TearDown() override {
        if (system) system->releaseFrameTask();
        system.reset();
        AlgorithmFactory::clearForTesting();
        destroyTarget(source);
        em_test::GlEffectManagerFixture::TearDown();
    }

    AlgorithmFrameTask* run() {
        VqeRequirement requirement;
        requirement.setAlgorithm(0);
        return system->createFrameTask(0, requirement, source.texture, kSrcW, kSrcH, 0, 0, &bundle,
                                       float(kSrcW) / kPreW, float(kSrcH) / kPreH,
                                       AlgorithmPreProcessConfig(kPreW, kPreH), nullptr, -1);
    }

    ScriptedFaceModule module;
    FaceModels models;
    std::unique_ptr<ResourceFinder> finder;
    std::unique_ptr<AlgorithmSystem> system;
    Target source;
    VRC::CBundle bundle;
};

TEST_F(GlFaceDetectFrameTask, ModuleSeesTheReadBackAndFacesComeBackInFrameCoordinates) {
    module.setFaces(1);
    const vision::AIFaceInfoBase raw = module.faces.base_infos[0];
    AlgorithmFrameTask* task = run();
    ASSERT_NE(task, nullptr);
    CALV_EXPECT_NO_GL_ERROR();
    ASSERT_NE(task->image(), nullptr);
    ASSERT_EQ(module.predictCount, 1);
    EXPECT_EQ(module.last("FS_DoPredict").find("FS_DoPredict(handle=h1, pixels=set, format=0, width=160, "
                                               "height=90, stride=640"),
              0u)
        << module.last("FS_DoPredict");

    // What the module read is the texture at half size, first row first:
    // output pixel x samples the source around 2x + 0.5.
    ASSERT_EQ(module.lastPixels.size(), static_cast<size_t>(kPreW) * kPreH * 4);
    int worst = 0;
    for (int y = 0; y < kPreH; y += 7)
        for (int x = 0; x < kPreW; x += 5) {
            const uint8_t* p = &module.lastPixels[(static_cast<size_t>(y) * kPreW + x) * 4];
            const int red = static_cast<int>(std::lround(redAt(2.0f * x + 0.5f)));
            const int green = static_cast<int>(std::lround(greenAt(2.0f * y + 0.5f)));
            worst = std::max({worst, std::abs(p[0] - red), std::abs(p[1] - green)});
        }
    EXPECT_LE(worst, 2);

    // The published record and the frame task's copy carry the faces in frame
    // coordinates and the image the module read.
    auto* published = static_cast<algorithm_result_face_st*>(bundle.GetHandle("facedetect"));
    ASSERT_NE(published, nullptr);
    const auto found = task->getResults().find("facedetect");
    ASSERT_NE(found, task->getResults().end());
    auto* copy = static_cast<algorithm_result_face_st*>(found->second.get());
    ASSERT_NE(copy, published);
    for (const algorithm_result_face_st* r : {published, copy}) {
        ASSERT_EQ(r->face_info.face_count, 1);
        EXPECT_FLOAT_EQ(r->face_info.base_infos[0].points_array[7].x, raw.points_array[7].x * 2.0f);
        EXPECT_FLOAT_EQ(r->face_info.base_infos[0].points_array[7].y, raw.points_array[7].y * 2.0f);
        EXPECT_EQ(r->face_info.base_infos[0].rect.right, int32_t(float(raw.rect.right) * 2.0f));
        EXPECT_EQ(r->image_width, kPreW);
        EXPECT_EQ(r->image_height, kPreH);
        EXPECT_EQ(r->image_bytes_per_row, kPreW * 4);
        EXPECT_DOUBLE_EQ(r->scale_x, 2.0);
        EXPECT_EQ(VQE::faceDisplayWidth(*r), kSrcW);
        EXPECT_EQ(VQE::faceDisplayHeight(*r), kSrcH);
        EXPECT_EQ(r->image_data, task->image()->data);
    }
    system->releaseFrameTask();
}

TEST_F(GlFaceDetectFrameTask, NextFrameRunsTheSameWrapperOnItsOwnReadBack) {
    module.setFaces(2);
    ASSERT_NE(run(), nullptr);
    system->releaseFrameTask();
    module.setFaces(0);
    AlgorithmFrameTask* task = run();
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(module.predictCount, 2);
    EXPECT_EQ(module.createdHandles(), 1);  // the wrapper was made once
    auto* published = static_cast<algorithm_result_face_st*>(bundle.GetHandle("facedetect"));
    ASSERT_NE(published, nullptr);
    EXPECT_EQ(published->face_info.face_count, 0);
    CALV_EXPECT_NO_GL_ERROR();
    system->releaseFrameTask();
}

}  // namespace
