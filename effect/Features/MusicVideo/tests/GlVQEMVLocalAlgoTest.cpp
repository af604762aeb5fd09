// Local detection in music videos: the clip's picture runs through the
// effect manager's algorithm pass (a scripted algorithm side that records the
// orientation of each run), the result's script object reaches the render
// cache under the configuration's key, and a still picture is analysed once
// per template.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "effect/Features/GlobalFilter/tests/TestFrames.h"
#include "effect/Features/MusicVideo/VQEMVController.h"
#include "effect/Features/MusicVideo/preprocessor/VQEMVPreprocManager.h"
#include "effect/Features/MusicVideo/preprocessor/VQEMVPreprocessors.h"
#include "effect/Features/MusicVideo/tests/MVTestSupport.h"
#include "effect/base/EffectManager.h"
#include "effect/base/RenderCache.h"
#include "effect/base/tests/GlFrameTestSupport.h"
#include "effect/base/tests/ScriptedResultSide.h"
#include "effect/effect_framework/algorithm/AlgorithmResultFace.h"
#include "effect/effect_framework/luasystem/BaseLuaObject.h"
#include "render_core/testing/LogCapture.h"

namespace {

constexpr unsigned W = 48;
constexpr unsigned H = 32;

char* noFinder(void*, const char*, const char*) { return nullptr; }

// The scripted side, recording the relative orientation of every detection run.
class RecordingSide : public em_test::ScriptedResultSide {
public:
    RecordingSide(em_test::ResultShelf* shelf, std::vector<int>* runs) : ScriptedResultSide(shelf), m_runs(runs) {}
    int processWithBuffer(const uint8_t*, int32_t, int32_t, int32_t orientation, int32_t, VRC::CBundle&, float,
                          float) override {
        m_runs->push_back(orientation);
        return 0;
    }
    int createFrameTask(const VQE::FrameTaskInfo& task) override {
        m_runs->push_back(task.orientation);
        return 0;
    }

private:
    std::vector<int>* m_runs;
};

// Two clips of one picture, each asking for face detection on it: two time
// ranges, one result key.
const char* kTemplate = R"({"version": "1.0", "fps": 30, "resolution": {"w": 48, "h": 32},
  "resources": [{"rid": 1, "type": "img", "from": "user", "ts": {"dest_in": 0, "dest_out": 4}}],
  "effects": [{"eid": 5, "type": "Filter", "path": "fx", "clips": [
    {"cid": 1, "in_ts": 0, "out_ts": 2, "inputs": [1],
     "algorithms": [{"rid": 1, "algorithmName": "faceDetect", "needServerExcute": false}]},
    {"cid": 2, "in_ts": 2, "out_ts": 4, "inputs": [1],
     "algorithms": [{"rid": 1, "algorithmName": "faceDetect", "needServerExcute": false}]}]}]})";
const char* kKey = "1-faceDetect-0";

class GlMVLocalAlgoTest : public rm_test::GlFrameTest<W, H> {
protected:
    GlMVLocalAlgoTest() : GlFrameTest(calv_test::makeTestFrame(W, H, 5)) {}

    void SetUp() override {
        GlFrameTest::SetUp();
        manager = std::make_unique<VQE::EffectManager>();
        manager->setRenderApi(1);
        manager->setDisplayMetric(W, H);
        manager->setAlgorithmSystemFactory([this] {
            return std::unique_ptr<VQE::AlgorithmSystemInterface>(new RecordingSide(&shelf, &runs));
        });
        ASSERT_EQ(manager->init(nullptr, &noFinder, "gl", nullptr), 0);
        controller = manager->getMVController();
        ASSERT_NE(controller, nullptr);
        scratch.writeTemplate(kTemplate);
        inputs = {{1, src.texture, int(W), int(H)}};
    }
    void TearDown() override {
        manager.reset();
        GlFrameTest::TearDown();
    }
    int load() {
        return controller->setTemplatePathAndResources(scratch.dir().c_str(), material.data(),
                                                       int(material.size()));
    }
    void seek(double t) { controller->seekMV(t, inputs.data(), int(inputs.size()), dst.texture); }
    void faces(int count) { shelf.put<algorithm_result_face_st>(0).face_info.face_count = count; }
    void* published() { return manager->getRenderCache()->getGeneralData<void*>(kKey); }
    const BaseLuaObject* kept() { return controller->preprocManager()->resultObject(kKey); }

    em_test::ResultShelf shelf;
    std::vector<int> runs;
    mv_test::ScratchFolder scratch;
    const std::vector<vqe_mv_resource_base_info_st> material = {
        {const_cast<char*>("/app/1.png"), const_cast<char*>("img"), 0}};
    std::unique_ptr<VQE::EffectManager> manager;
    VQE::VQEMVController* controller = nullptr;
    std::vector<vqe_mv_input_resource_st> inputs;
};

TEST_F(GlMVLocalAlgoTest, PictureWithoutAFaceRunsAgainUpsideDown) {
    faces(0);
    ASSERT_EQ(load(), 0);
    seek(1.0);
    EXPECT_EQ(runs, (std::vector<int>{0, 2}));
    EXPECT_EQ(manager->getOrientation(), 0);  // turned back after the second chance
    // The face record's script object is published even without a face.
    ASSERT_NE(kept(), nullptr);
    EXPECT_EQ(published(), static_cast<const void*>(kept()));
}

TEST_F(GlMVLocalAlgoTest, FaceResultReachesTheRenderCacheUnderItsKey) {
    faces(1);
    ASSERT_EQ(load(), 0);
    seek(1.0);
    EXPECT_EQ(runs, (std::vector<int>{0}));  // a face: no second run
    ASSERT_NE(kept(), nullptr);
    EXPECT_STREQ(kept()->getClassName(), "LuaFaceInfo");
    EXPECT_EQ(published(), static_cast<const void*>(kept()));
    // The effect manager finds it through the controller's key.
    EXPECT_EQ(manager->getAlgorithmResultFromRenderCache("faceDetect", 1), published());
    EXPECT_EQ(static_cast<void*>(manager->getMVRenderCacheLuaFaceInfo(1)), published());
}

TEST_F(GlMVLocalAlgoTest, StillPictureRunsOncePerTemplateAcrossRebuilds) {
    faces(1);
    ASSERT_EQ(load(), 0);
    seek(1.0);
    seek(3.0);  // the second clip's range: a rebuild, same key
    EXPECT_EQ(controller->rebuildCount(), 2);
    EXPECT_EQ(runs.size(), 1u);
    seek(1.0);
    EXPECT_EQ(runs.size(), 1u);
    EXPECT_EQ(published(), static_cast<const void*>(kept()));
}

TEST_F(GlMVLocalAlgoTest, ATemplateLoadTakesTheObjectAndItsKeyAway) {
    faces(1);
    ASSERT_EQ(load(), 0);
    seek(1.0);
    ASSERT_NE(published(), nullptr);
    ASSERT_EQ(load(), 0);  // the objects of the last template go, and so does their key
    EXPECT_EQ(kept(), nullptr);
    EXPECT_EQ(published(), nullptr);
    EXPECT_FALSE(manager->getRenderCache()->hasGeneralData(kKey));
    seek(1.0);  // analysed again for the new template: the key names the live object
    EXPECT_EQ(runs.size(), 2u);
    ASSERT_NE(kept(), nullptr);
    EXPECT_EQ(published(), static_cast<const void*>(kept()));
}

}  // namespace
