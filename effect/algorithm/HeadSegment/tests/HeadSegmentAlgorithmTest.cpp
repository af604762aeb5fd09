// The head segmentation wrapper against the scripted head segmentation module.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "effect/algorithm/HeadSegment/HeadSegmentAlgorithm.h"
#include "effect/base/ResourceFinder.h"
#include "effect/effect_framework/algorithm/AlgorithmResultFace.h"
#include "effect/effect_framework/algorithm/AlgorithmResultHeadSeg.h"
#include "render_core/core/CBundle.h"
#include "render_core/testing/LogCapture.h"
#include "vision/api/testing/ScriptedHeadSegModule.h"

using VQE::HeadSegmentAlgorithm;
using vision::testing::ScriptedHeadSegModule;

namespace {

struct HeadModels {
    std::string path;
    explicit HeadModels(bool withModel) {
        char name[] = "/tmp/calv_head_XXXXXX";
        path = mkdtemp(name);
        mkdir((path + "/headsegmodel").c_str(), 0755);
        if (withModel) std::ofstream(path + "/headsegmodel/zv_headseg_v6.0.model") << "head";
    }
    ~HeadModels() {
        ResFinder::GetResCollect()->detach(this);
        std::system(("rm -rf " + path).c_str());
    }
};

class HeadSegTest : public ::testing::Test {
protected:
    void SetUp() override { HeadSegmentAlgorithm::FaceIndex = 0; }
    void TearDown() override { HeadSegmentAlgorithm::FaceIndex = 0; }

    std::unique_ptr<HeadSegmentAlgorithm> ready() {
        auto w = std::make_unique<HeadSegmentAlgorithm>();
        ResourceFinder f(&models, ResourceFinder::createFromFileDir(&models, models.path.c_str()), nullptr);
        EXPECT_EQ(w->init(&f), 0);
        VqeRequirement req;
        req.setAlgorithm(35);
        w->enableAlgorithm(req);
        return w;
    }
    void setFaces(int n) {
        faces.face_info.face_count = n;
        for (int i = 0; i < n; ++i) {
            faces.face_info.base_infos[i].id = 200 + i;
            faces.face_info.base_infos[i].points_array[0] = {100.0f + i, 40.0f};
        }
        bundle.SetHandle("facedetect", &faces);
    }
    algorithm_result_head_seg_st* run(HeadSegmentAlgorithm& w, float sx = 1, float sy = 1, int format = 0) {
        w.process(pixels.data(), 4, 4, 0, format, bundle, sx, sy, nullptr);
        return static_cast<algorithm_result_head_seg_st*>(bundle.GetHandle("headSeg"));
    }

    ScriptedHeadSegModule module;
    HeadModels models{true};
    algorithm_result_face_st faces;
    std::vector<uint8_t> pixels = std::vector<uint8_t>(64, 1);
    VRC::CBundle bundle;
};

TEST_F(HeadSegTest, InitConfiguresTheModuleAndFailsWithoutModelOrOnErrors) {
    {
        auto w = ready();
        EXPECT_EQ(module.count("HSeg_SetConfig(handle=h1, width=128, height=128)"), 1);
        EXPECT_EQ(module.count("HSeg_SetParam(handle=h1, id=1, value=1)"), 1);
        EXPECT_EQ(module.count("HSeg_SetParam(handle=h1, id=2, value=2)"), 1);
        EXPECT_EQ(module.last("HSeg_SetModelFromBuff"), "HSeg_SetModelFromBuff(handle=h1, model=head)");
    }
    EXPECT_EQ(module.liveHandles(), 0);

    struct Case {
        const char* name;
        bool withModel;
        const char* failing;
    } const cases[] = {
        {"model missing", false, nullptr},
        {"creation fails", true, "HSeg_CreateHandler"},
        {"parameter refused", true, "HSeg_SetParam"},
        {"model refused", true, "HSeg_SetModelFromBuff"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        module.answers.clear();
        if (c.failing) module.answers[c.failing] = -3;
        HeadModels dir(c.withModel);
        ResourceFinder f(&dir, ResourceFinder::createFromFileDir(&dir, dir.path.c_str()), nullptr);
        HeadSegmentAlgorithm w;
        EXPECT_EQ(w.init(&f), -1);
        EXPECT_EQ(w.moduleHandle(), nullptr);
        EXPECT_EQ(module.liveHandles(), 0);
        EXPECT_EQ(module.badReleases(), 0);
    }
}

TEST_F(HeadSegTest, FaceIndexChoosesTheFaces) {
    struct Case {
        int32_t index;
        int faces;
        std::vector<int32_t> ids;
    } const cases[] = {
        {0, 3, {200}},
        {-1, 3, {200, 201}},
        {2, 3, {202}},
        {5, 2, {}},
        {-1, 1, {200}},
    };
    auto w = ready();
    for (const Case& c : cases) {
        HeadSegmentAlgorithm::FaceIndex = c.index;
        setFaces(c.faces);
        module.setResults(int(c.ids.size()), 4);
        module.lastFaces.clear();
        algorithm_result_head_seg_st* r = run(*w);
        ASSERT_NE(r, nullptr);
        std::vector<int32_t> seen;
        for (const auto& face : module.lastFaces) seen.push_back(face.face_id);
        EXPECT_EQ(seen, c.ids) << c.index << " of " << c.faces;
        EXPECT_EQ(r->head_count, int32_t(c.ids.size()));
    }
}

TEST_F(HeadSegTest, PointsAreDividedByTheScalesAndMasksCopiedWithThem) {
    setFaces(1);
    module.setResults(1, 128);
    auto w = ready();
    algorithm_result_head_seg_st* r = run(*w, 2.0f, 4.0f);
    ASSERT_EQ(module.lastFaces.size(), 1u);
    EXPECT_FLOAT_EQ(module.lastFaces[0].points[0].x, 50.0f);
    EXPECT_FLOAT_EQ(module.lastFaces[0].points[0].y, 10.0f);
    EXPECT_EQ(module.last("HSeg_DoHeadSeg"), "HSeg_DoHeadSeg(handle=h1, faces=1, stride=16, format=0)");
    ASSERT_EQ(r->head_count, 1);
    EXPECT_EQ(r->heads[0].mask[16383], 10);
    EXPECT_DOUBLE_EQ(r->heads[0].affine[5], 6.0);
    EXPECT_DOUBLE_EQ(r->heads[0].scale[0], 2.0);
    EXPECT_DOUBLE_EQ(r->heads[0].scale[1], 4.0);
}

TEST_F(HeadSegTest, OversizedMasksAndFailedRunsPublishNothingStale) {
    HeadSegmentAlgorithm::FaceIndex = -1;
    setFaces(2);
    module.setResults(2, 4);
    auto w = ready();
    ASSERT_EQ(run(*w)->head_count, 2);

    // The first mask would overrun its slot: skipped, the second kept.
    module.setResults(2, 4);
    module.masks[0].assign(129 * 128, 1);
    module.results[0].width = 129;
    module.results[0].height = 128;
    module.results[0].mask = module.masks[0].data();
    calv_test::LogCapture log;
    algorithm_result_head_seg_st* r = run(*w);
    EXPECT_EQ(r->head_count, 1);
    EXPECT_EQ(r->heads[0].mask[0], 11);
    EXPECT_TRUE(log.contains("does not fit its slot"));

    module.answers["HSeg_DoHeadSeg"] = -2;
    EXPECT_EQ(run(*w)->head_count, 0);
}

TEST_F(HeadSegTest, AsynchronousTasksAreFilledLikeSynchronousOnes) {
    setFaces(1);
    module.setResults(1, 4);
    auto w = ready();
    VRC::CBundle frame;
    frame.SetHandle("facedetect", &faces);
    std::unique_ptr<VQE::AlgorithmTask> task(w->generateTask(pixels.data(), 4, 4, 0, frame, 0.0, 1, 1));
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(static_cast<VQE::HeadSegmentTask*>(task.get())->faceCount(), 1);
    algorithm_result_head_seg_st record;
    task->setResult(&record);
    task->doExecute();
    EXPECT_EQ(record.head_count, 1);
}

}  // namespace
