// An app's view of the library: it includes only the public C header, owns
// its own EGL context and drives one handle through the exported functions.
#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "effect/api/vqe_effect_api.h"
#include "lib/tests/AppGlContext.h"

namespace {

TEST(GlAppDrive, OneHandleFromCreateToDestroyThroughTheCInterface) {
    app_test::AppGlContext gl;
    ASSERT_TRUE(gl.ok()) << "no EGL context";

    char version[8];
    ASSERT_EQ(vqe_effect_get_sdk_version(version, sizeof version), VQE_RESULT_OK);
    EXPECT_STREQ(version, "9.6.0");

    vqe_effect_handle_t handle = NULL;
    ASSERT_EQ(vqe_effect_ai_create(&handle), VQE_RESULT_OK);
    ASSERT_NE(handle, nullptr);
    const int w = 32, h = 16;
    const int initResult = vqe_effect_ai_init(handle, w, h, CALV_SOURCE_DIR, "app-device");
    EXPECT_EQ(initResult, VQE_RESULT_OK);
    EXPECT_EQ(vqe_effect_ai_set_width_height(handle, w, h), VQE_RESULT_OK);
    EXPECT_EQ(vqe_effect_ai_set_orientation(handle, 0), VQE_RESULT_OK);
    EXPECT_EQ(vqe_effect_ai_set_intensity(handle, 12, 0.8f), VQE_RESULT_OK);

    std::vector<unsigned char> frame(static_cast<size_t>(w) * h * 4);
    for (size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<unsigned char>(i % 4 == 3 ? 255 : (i * 7) % 256);
    const std::vector<unsigned char> original = frame;
    for (int i = 0; i < 3; ++i) {
        const double t = i * 33.0;
        EXPECT_EQ(vqe_effect_ai_algorithm_buffer(handle, frame.data(), VQE_AI_PIXEL_FORMAT_RGBA, w, h, w * 4, t), -11);
        ASSERT_EQ(vqe_effect_ai_process_buffer(handle, frame.data(), VQE_AI_PIXEL_FORMAT_RGBA, w, h, w * 4,
                                               frame.data(), VQE_AI_PIXEL_FORMAT_RGBA, t),
                  VQE_RESULT_OK);
    }
    int worst = 0;
    for (size_t i = 0; i < frame.size(); ++i) worst = std::max(worst, std::abs(frame[i] - original[i]));
    EXPECT_LE(worst, 2);

    vqe_effect_ai_destroy(handle);
    EXPECT_EQ(vqe_effect_ai_set_width_height(handle, w, h), VQE_RESULT_UNKNOWN_HANDLE);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace
