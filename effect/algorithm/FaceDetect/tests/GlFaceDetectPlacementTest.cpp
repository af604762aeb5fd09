// Live faces placed through the C interface.  The engine reads frames for
// detection at its own size (a 512 x 512 frame at 640 x 640, a 1280 x 720
// one at 640 x 360); the detector answers in the pixels of the image it read
// and the face wrapper maps its faces back to the frame.  Lipstick and the V3
// reshape drawn on such faces land where they land on the same face given at
// the frame's own size (the fixed-face source), on every frame size.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "effect/algorithm/FaceDetect/tests/FaceModelFiles.h"
#include "effect/Features/Beauty/tests/BeautyTestSupport.h"
#include "effect/algorithm/FixedFace/FixedFaceSource.h"
#include "effect/api/ApiFrame.h"
#include "effect/api/tests/GlApiTestSupport.h"
#include "effect/api/vqe_effect_api.h"
#include "effect/api/vqe_effect_builtin_api.h"
#include "effect/base/EffectManager.h"
#include "platform/gl/testing/GlTestFixture.h"
#include "platform/gl/testing/ImageCompare.h"
#include "render_core/core/CBundle.h"
#include "vision/api/testing/ScriptedFaceModules.h"

namespace {

using vision::testing::ScriptedFaceModule;
using VQE::FixedFace;
using VQE::FixedFaceSource;

// A frame size and the sizes the engine reads it at for lipstick (the
// makeup asks for large detection images) and for the reshape alone: the
// features' portrait sizes widened to the frame's aspect ratio.
struct FrameCase {
    int width, height;
    int lipstickWidth, lipstickHeight;
    int reshapeWidth, reshapeHeight;
};

std::ostream& operator<<(std::ostream& os, const FrameCase& c) { return os << c.width << "x" << c.height; }

enum class Effect { Lipstick, ReshapeV3 };

FixedFace astronautFace() {
    FixedFace face;
    EXPECT_TRUE(FixedFaceSource::loadFaceFile(
        std::string(CALV_SOURCE_DIR) + "/effect/Features/FaceMakeupV2/tests/data/astronaut_face106.json", face));
    return face;
}

// The face as a detector reports it on an image of the face file's own size.
vision::AIFaceInfo detectorFaces(const FixedFace& face) {
    FixedFaceSource source({face});
    VqeRequirement requirement;
    requirement.setAlgorithm(FixedFaceSource::FACE_DETECT_BIT);
    source.refreshAlgorithm(requirement);
    VRC::CBundle bundle;
    source.processWithBuffer(nullptr, face.width, face.height, 0, 0, bundle, 1.f, 1.f);
    EXPECT_EQ(source.record().face_info.face_count, 1);
    return source.record().face_info;
}

// A model folder whose face files the scripted module accepts.
std::string faceModelFolder() {
    namespace fs = std::filesystem;
    const fs::path root = platform::testing::scratchDir("face_placement", "models");
    face_test::writeFaceModels(root.string());
    return root.string();
}

class GlFaceDetectPlacement : public platform::testing::GlTest, public ::testing::WithParamInterface<FrameCase> {
protected:
    void SetUp() override {
        GlTest::SetUp();
        m_face = astronautFace();
        m_module.faces = detectorFaces(m_face);
        m_module.facesWidth = m_face.width;
        m_module.facesHeight = m_face.height;
        m_module.logging = true;
        m_input = beauty_test::demoFrame(GetParam().width, GetParam().height);
    }

    // The frame the engine hands back after a few frames of `effect`, with
    // faces from the face detector (live) or from the fixed-face source.
    std::vector<unsigned char> run(Effect effect, bool live) {
        const int w = GetParam().width, h = GetParam().height;
        vqe_effect_handle_t handle = nullptr;
        EXPECT_EQ(vqe_effect_create(&handle), 0);
        if (!live) {
            auto guard = VQE::effectManagers->getPointerHandleGuard(VQE::api::slotOf(handle));
            EXPECT_TRUE(guard.get());
            const FixedFace face = m_face;
            if (guard.get())
                guard.get()->setAlgorithmSystemFactory(
                    [face] { return std::unique_ptr<VQE::AlgorithmSystemInterface>(new FixedFaceSource({face})); });
        }
        std::vector<unsigned char> out(m_input.size(), 0);
        const std::string models = live ? faceModelFolder() : std::string(CALV_SOURCE_DIR);
        EXPECT_EQ(vqe_effect_init(handle, w, h, models.c_str(), "test"), 0);
        if (effect == Effect::Lipstick) {
            const std::string builtin =
                std::string(CALV_SOURCE_DIR) + "/effect/Features/FaceMakeupV2/resources/builtin";
            EXPECT_EQ(vqe_effect_set_buildin_makeup(handle, builtin.c_str()), 0);
            EXPECT_EQ(vqe_effect_set_intensity(handle, 17, 1.f), 0);  // the built-in makeup's lips
        } else {
            const std::string reshape =
                std::string(CALV_SOURCE_DIR) + "/effect/Features/FaceReshape/resources/reshape_v3";
            EXPECT_EQ(vqe_effect_set_reshape_face(handle, reshape.c_str()), 0);
            EXPECT_EQ(vqe_effect_set_intensity(handle, 4, 1.f), 0);
        }
        // Frames go in as the host adapter hands them over: the engine reads
        // them for its detectors at its own detection size.
        double time = 0.0;
        for (int i = 0; i < 3; ++i) {
            time += 0.033;
            // Answers -11 on frames no detector is wanted for yet; the host
            // adapter goes on to render in any case.
            vqe_effect_ai_algorithm_buffer(handle, m_input.data(), VQE_AI_PIXEL_FORMAT_RGBA, w, h, w * 4, time);
            EXPECT_EQ(vqe_effect_ai_process_buffer(handle, m_input.data(), VQE_AI_PIXEL_FORMAT_RGBA, w, h, w * 4,
                                                   out.data(), VQE_AI_PIXEL_FORMAT_RGBA, time),
                      0);
        }
        vqe_effect_destroy(handle);
        return out;
    }

    // How many of the changed pixels lie in the box of landmarks first..last at
    // the frame's size, widened by `margin` times the box's size plus `extra`
    // pixels on every side.
    long inBox(const std::vector<std::pair<float, float>>& moved, int first, int last, float margin,
               float extra) const {
        const float sx = float(GetParam().width) / float(m_face.width);
        const float sy = float(GetParam().height) / float(m_face.height);
        float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
        for (int k = first; k <= last; ++k) {
            const VRC::Vec2& p = m_face.points[size_t(k)];
            x0 = std::min(x0, p.x * sx), x1 = std::max(x1, p.x * sx);
            y0 = std::min(y0, p.y * sy), y1 = std::max(y1, p.y * sy);
        }
        const float mx = (x1 - x0) * margin + extra, my = (y1 - y0) * margin + extra;
        long n = 0;
        for (const auto& p : moved)
            n += p.first > x0 - mx && p.first < x1 + mx && p.second > y0 - my && p.second < y1 + my;
        return n;
    }

    // Pixels whose colour moved by more than 2 levels, as (x, y) centres.
    std::vector<std::pair<float, float>> changed(const std::vector<unsigned char>& out) const {
        std::vector<std::pair<float, float>> at;
        const int w = GetParam().width;
        for (size_t i = 0; i < out.size(); i += 4) {
            bool moved = false;
            for (int k = 0; k < 3; ++k) moved |= std::abs(int(out[i + k]) - int(m_input[i + k])) > 2;
            if (moved) at.emplace_back(float((i / 4) % size_t(w)) + 0.5f, float((i / 4) / size_t(w)) + 0.5f);
        }
        return at;
    }

    ScriptedFaceModule m_module;
    FixedFace m_face;
    std::vector<unsigned char> m_input;
};

// Detection ran at the case's size, the effect drew, and the live frame is
// the fixed-face frame: the same pixels changed, by the same amount.
void expectSamePlacement(int detectWidth, int detectHeight, const ScriptedFaceModule& module,
                         const std::vector<unsigned char>& live, const std::vector<unsigned char>& fixed,
                         long changedPixels) {
    ASSERT_GE(module.predictCount, 1);
    const std::string predict = module.last("FS_DoPredict");
    EXPECT_NE(predict.find("width=" + std::to_string(detectWidth) + ", height=" + std::to_string(detectHeight)),
              std::string::npos)
        << predict;
    EXPECT_GT(changedPixels, 100) << "the effect drew";
    long apart = 0;
    for (size_t i = 0; i < live.size(); ++i) apart += std::abs(int(live[i]) - int(fixed[i])) > 2;
    EXPECT_LE(apart, changedPixels / 50) << "bytes of the live frame more than 2 levels off the fixed-face frame";
}

TEST_P(GlFaceDetectPlacement, LipstickLandsOnTheLipsAtEveryDetectionSize) {
    const FrameCase c = GetParam();
    const std::vector<unsigned char> live = run(Effect::Lipstick, true);
    const std::vector<unsigned char> fixed = run(Effect::Lipstick, false);
    const auto moved = changed(live);
    expectSamePlacement(c.lipstickWidth, c.lipstickHeight, m_module, live, fixed, static_cast<long>(moved.size()));

    // Every changed pixel lies on the lips: the box of the outer lip contour
    // (landmarks 84-95), 3 pixels wider.
    EXPECT_EQ(inBox(moved, 84, 95, 0.f, 3.f), static_cast<long>(moved.size())) << "lipstick off the lips";
    CALV_EXPECT_NO_GL_ERROR();
}

TEST_P(GlFaceDetectPlacement, ReshapeV3WarpsTheFaceAtEveryDetectionSize) {
    const FrameCase c = GetParam();
    const std::vector<unsigned char> live = run(Effect::ReshapeV3, true);
    const std::vector<unsigned char> fixed = run(Effect::ReshapeV3, false);
    const auto moved = changed(live);
    expectSamePlacement(c.reshapeWidth, c.reshapeHeight, m_module, live, fixed, static_cast<long>(moved.size()));

    // The warp stays around the face: within the box of all its landmarks
    // widened by half its size.
    EXPECT_EQ(inBox(moved, 0, 105, 0.5f, 0.f), static_cast<long>(moved.size())) << "the warp left the face";
    CALV_EXPECT_NO_GL_ERROR();
}

INSTANTIATE_TEST_SUITE_P(FrameSizes, GlFaceDetectPlacement,
                         ::testing::Values(FrameCase{512, 512, 640, 640, 224, 224},
                                           FrameCase{640, 480, 853, 640, 298, 224},
                                           FrameCase{1280, 720, 1137, 640, 398, 224}));

}  // namespace
