// The example face-part beauty package through the exported C functions:
// an algorithm side that publishes fixed face-part results, and the
// package's script, which logs every event it is handed.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "effect/Features/Beauty/tests/BeautyTestSupport.h"
#include "effect/algorithm/FixedFace/FixedFaceSource.h"
#include "effect/api/ApiFrame.h"
#include "effect/api/vqe_effect_algorithm_api.h"
#include "effect/api/vqe_effect_api.h"
#include "effect/api/vqe_effect_builtin_api.h"
#include "effect/api/tests/GlApiTestSupport.h"
#include "effect/base/EffectManager.h"
#include "effect/effect_framework/algorithm/AlgorithmResultFacePartBeauty.h"
#include "platform/gl/testing/GlTestFixture.h"
#include "render_core/core/CBundle.h"
#include "render_core/testing/LogCapture.h"

namespace {

constexpr int kW = 64;
constexpr int kH = 64;

// Publishes the test's face-part result with every frame's detection.
class FixedPartSource : public VQE::FixedFaceSource {
public:
    explicit FixedPartSource(algorithm_result_facepartbeauty_st* result) : m_result(result) {}
    int processWithBuffer(const uint8_t* data, int32_t width, int32_t height, int32_t orientation, int32_t format,
                          VRC::CBundle& bundle, float scaleX, float scaleY) override {
        FixedFaceSource::processWithBuffer(data, width, height, orientation, format, bundle, scaleX, scaleY);
        bundle.SetHandle("facepartbeauty", m_result);
        return 0;
    }
    int createFrameTask(const VQE::FrameTaskInfo& task) override {
        FixedFaceSource::createFrameTask(task);
        if (task.bundle) task.bundle->SetHandle("facepartbeauty", m_result);
        return 0;
    }

private:
    algorithm_result_facepartbeauty_st* m_result;
};

class GlFacePartBeautyPackage : public platform::testing::GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        m_result = std::make_unique<algorithm_result_facepartbeauty_st>();
        ASSERT_EQ(vqe_effect_create(&m_handle), 0);
        {
            auto guard = VQE::effectManagers->getPointerHandleGuard(VQE::api::slotOf(m_handle));
            ASSERT_TRUE(guard.get());
            algorithm_result_facepartbeauty_st* result = m_result.get();
            guard.get()->setAlgorithmSystemFactory(
                [result] { return std::unique_ptr<VQE::AlgorithmSystemInterface>(new FixedPartSource(result)); });
        }
        ASSERT_EQ(vqe_effect_init(m_handle, kW, kH, CALV_SOURCE_DIR, "test"), 0);
    }
    void TearDown() override {
        vqe_effect_destroy(m_handle);
        GlTest::TearDown();
    }
    void frames(int n) {
        std::vector<unsigned char> out(m_input.size(), 0);
        for (int i = 0; i < n; ++i) {
            m_time += 0.033;
            vqe_effect_algorithm_buffer(m_handle, kW, kH, m_input.data(), 0, m_time);
            ASSERT_EQ(vqe_effect_ai_process_buffer(m_handle, m_input.data(), VQE_AI_PIXEL_FORMAT_RGBA, kW, kH, kW * 4,
                                                   out.data(), VQE_AI_PIXEL_FORMAT_RGBA, m_time),
                      0);
            EXPECT_EQ(api_test::maxDiff(out, m_input), 0) << "the picture passes unchanged";
        }
    }

    vqe_effect_handle_t m_handle = nullptr;
    std::unique_ptr<algorithm_result_facepartbeauty_st> m_result;
    const std::vector<unsigned char> m_input = beauty_test::demoFrame(kW, kH);
    double m_time = 0.0;
};

TEST_F(GlFacePartBeautyPackage, ScriptReceivesScoresAndSummaries) {
    m_result->faceNum = 1;
    m_result->distance = 0.9f;
    for (int f = 0; f < 2; ++f) {
        m_result->faces[f].beauty_id = 3;  // mouth
        for (int k = 0; k < 5; ++k) m_result->faces[f].beauty_score[k] = 60.f + 7.f * k;
    }
    const std::string package = std::string(CALV_SOURCE_DIR) + "/effect/Features/FacePartBeauty/resources/facepartbeauty";
    calv_test::LogCapture log;
    ASSERT_EQ(vqe_effect_set_effect(m_handle, package.c_str()), 0);
    frames(12);
    EXPECT_GE(log.count("facepartbeauty scores mode 1 reset"), 5) << log.text();
    EXPECT_TRUE(log.contains("facepartbeauty scores mode 1 reset 1")) << "the first one-face frame is a reset";
    EXPECT_TRUE(log.contains("facepartbeauty one face: none 0"));
    EXPECT_GE(log.count("facepartbeauty one face: mouth 81"), 1) << log.text();

    m_result->faceNum = 2;
    frames(10);
    EXPECT_GE(log.count("facepartbeauty two faces: 99% alike, mouth 81"), 1) << log.text();
    CALV_EXPECT_NO_GL_ERROR();
}

}  // namespace
