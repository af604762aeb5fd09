// Live face detection through the C interface: the demo photo with the model
// folder and no face file.  The effect's package asks for faces when it is
// set, so the first frame's algorithm pass already runs the detector; the
// face pipeline reports a face it detected (without tracking) from the next
// frame's tracking pass on, so the first report is on the second frame.
// Effects that load at different times can change the detection size after
// the first frame: the face is still reported where it is.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "effect/api/vqe_effect_api.h"
#include "effect/api/vqe_effect_builtin_api.h"
#include "effect/api/vqe_effect_result_api.h"
#include "lib/tests/AppGlContext.h"

namespace {

struct FaceBox {
    int frame = -1;
    float left = 0, top = 0, right = 0, bottom = 0;
};

// The faces the engine reports on `frames` frames (one entry per frame with
// a face), with the effect set and, when given, the built-in makeup.
std::vector<FaceBox> ReportedFaces(const std::string& effect, int frames, const std::string& makeup = "") {
    const std::string models = app_test::CacheDir() + "/model-folder";
    const int w = 640, h = 480;
    cv::Mat photo = cv::imread(app_test::CacheDir() + "/photos/astronaut.png", cv::IMREAD_COLOR);
    cv::Mat frame(h, w, CV_8UC3, cv::Scalar(128, 128, 128));
    cv::resize(photo, frame(cv::Rect(80, 0, 480, 480)), cv::Size(480, 480), 0, 0, cv::INTER_AREA);
    cv::Mat rgba;
    cv::cvtColor(frame, rgba, cv::COLOR_BGR2RGBA);
    std::vector<unsigned char> out(static_cast<size_t>(w) * h * 4);

    vqe_effect_handle_t handle = NULL;
    EXPECT_EQ(vqe_effect_ai_create(&handle), VQE_RESULT_OK);
    EXPECT_EQ(vqe_effect_ai_init(handle, w, h, models.c_str(), "hostsim"), VQE_RESULT_OK);
    if (!makeup.empty()) EXPECT_EQ(vqe_effect_set_buildin_makeup(handle, makeup.c_str()), 0);
    EXPECT_EQ(vqe_effect_ai_set_effect(handle, effect.c_str()), 0);
    std::vector<FaceBox> found;
    for (int i = 0; i < frames; ++i) {
        const double t = 33.0 * i;
        vqe_effect_ai_algorithm_buffer(handle, rgba.data, VQE_AI_PIXEL_FORMAT_RGBA, w, h, w * 4, t);
        EXPECT_EQ(vqe_effect_ai_process_buffer(handle, rgba.data, VQE_AI_PIXEL_FORMAT_RGBA, w, h, w * 4,
                                               out.data(), VQE_AI_PIXEL_FORMAT_RGBA, t),
                  VQE_RESULT_OK);
        vqe_ai_face_info_st faces{};
        if (vqe_effect_ai_get_face_detect_result(handle, &faces) == 0 && faces.face_count > 0) {
            const auto& r = faces.base_infos[0].rect;
            found.push_back({i, static_cast<float>(r.left), static_cast<float>(r.top), static_cast<float>(r.right),
                             static_cast<float>(r.bottom)});
        }
    }
    vqe_effect_ai_destroy(handle);
    return found;
}

bool DemoInputsPresent() {
    struct stat folder {};
    return !cv::imread(app_test::CacheDir() + "/photos/astronaut.png").empty() &&
           stat((app_test::CacheDir() + "/model-folder").c_str(), &folder) == 0;
}

std::string Sticker() { return std::string(CALV_SOURCE_DIR) + "/effect/Features/2DSticker/resources/sticker_crown"; }

TEST(GlFirstFrameFace, TheDemoPhotosFaceIsDetectedOnTheFirstFrameAndReportedFromTheSecond) {
    if (!DemoInputsPresent()) GTEST_SKIP() << "no demo photo or model folder (run scripts/demo once)";
    app_test::AppGlContext gl;
    ASSERT_TRUE(gl.ok()) << "no EGL context";
    const std::vector<FaceBox> faces = ReportedFaces(Sticker(), 10);
    ASSERT_FALSE(faces.empty());
    EXPECT_EQ(faces.front().frame, 1);
}

// The built-in makeup, set before the sticker, makes the first frame detect on
// a smaller image than the frames after the sticker's chain is built.
TEST(GlFirstFrameFace, AFaceFoundBeforeTheDetectionSizeChangesIsReportedWhereItIs) {
    if (!DemoInputsPresent()) GTEST_SKIP() << "no demo photo or model folder (run scripts/demo once)";
    app_test::AppGlContext gl;
    ASSERT_TRUE(gl.ok()) << "no EGL context";
    const std::vector<FaceBox> alone = ReportedFaces(Sticker(), 4);
    ASSERT_FALSE(alone.empty());
    const FaceBox& where = alone.back();
    const float width = where.right - where.left;
    const std::string makeup = std::string(CALV_SOURCE_DIR) + "/effect/Features/FaceMakeupV2/resources/builtin";
    const std::vector<FaceBox> faces = ReportedFaces(Sticker(), 6, makeup);
    ASSERT_EQ(faces.size(), 5u) << "a face on every frame after the first";
    for (const FaceBox& f : faces) {
        SCOPED_TRACE("frame " + std::to_string(f.frame));
        EXPECT_NEAR(f.left, where.left, 0.1f * width);
        EXPECT_NEAR(f.top, where.top, 0.1f * width);
        EXPECT_NEAR(f.right, where.right, 0.1f * width);
        EXPECT_NEAR(f.bottom, where.bottom, 0.1f * width);
    }
}

}  // namespace
