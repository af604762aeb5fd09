// Live face detection through the C interface: the demo photo with the model
// folder and no face file.  The effect's package asks for faces when it is
// set, so the first frame's algorithm pass already runs the detector; the
// face pipeline reports a face it detected (without tracking) from the next
// frame's tracking pass on, so the first report is on the second frame.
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

// Frames drawn until the engine first reports a face (-1: none within `limit`).
int FirstFaceFrame(const std::string& effect, int limit) {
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
    EXPECT_EQ(vqe_effect_ai_set_effect(handle, effect.c_str()), 0);
    int first = -1;
    for (int i = 0; i < limit && first < 0; ++i) {
        const double t = 33.0 * i;
        vqe_effect_ai_algorithm_buffer(handle, rgba.data, VQE_AI_PIXEL_FORMAT_RGBA, w, h, w * 4, t);
        EXPECT_EQ(vqe_effect_ai_process_buffer(handle, rgba.data, VQE_AI_PIXEL_FORMAT_RGBA, w, h, w * 4,
                                               out.data(), VQE_AI_PIXEL_FORMAT_RGBA, t),
                  VQE_RESULT_OK);
        vqe_ai_face_info_st faces{};
        if (vqe_effect_ai_get_face_detect_result(handle, &faces) == 0 && faces.face_count > 0) first = i;
    }
    vqe_effect_ai_destroy(handle);
    return first;
}

TEST(GlFirstFrameFace, TheDemoPhotosFaceIsDetectedOnTheFirstFrameAndReportedFromTheSecond) {
    struct stat folder {};
    if (cv::imread(app_test::CacheDir() + "/photos/astronaut.png").empty() ||
        stat((app_test::CacheDir() + "/model-folder").c_str(), &folder) != 0)
        GTEST_SKIP() << "no demo photo or model folder (run scripts/demo once)";
    app_test::AppGlContext gl;
    ASSERT_TRUE(gl.ok()) << "no EGL context";
    const std::string sticker = std::string(CALV_SOURCE_DIR) + "/effect/Features/2DSticker/resources/sticker_crown";
    EXPECT_EQ(FirstFaceFrame(sticker, 10), 1);
}

}  // namespace
