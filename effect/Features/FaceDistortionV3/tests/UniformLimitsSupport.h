#pragma once
// Shared by the tests that draw the face filters under GLES 2's minimum
// uniform limits: the demo photo with two faces, the engine's limits capped
// at 128 vertex and 16 fragment vectors, and the check that every live
// program declares no more than that.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "effect/Features/Beauty/tests/BeautyTestSupport.h"
#include "effect/Features/FaceDistortionV3/tests/FaceWarpTestSupport.h"
#include "platform/gl/testing/UniformVectors.h"
#include "render_core/core/GraphicsConfiguration.h"
#include "render_core/core/RenderEngine.h"

namespace limits_test {

// The demo photo twice, side by side, with its face fixture in each half.
struct TwoFacePhoto {
    int width = 1024;
    int height = 512;
    std::vector<unsigned char> rgba;
    std::vector<VQE::FixedFace> faces;
};

inline TwoFacePhoto twoFacePhoto() {
    TwoFacePhoto photo;
    const std::vector<unsigned char> one = beauty_test::demoFrame(512, 512);
    photo.rgba.resize(static_cast<size_t>(photo.width * photo.height * 4));
    for (int y = 0; y < 512; ++y)
        for (int half = 0; half < 2; ++half)
            std::copy_n(&one[static_cast<size_t>(y * 512 * 4)], 512 * 4,
                        &photo.rgba[static_cast<size_t>((y * photo.width + half * 512) * 4)]);
    for (int half = 0; half < 2; ++half) {
        VQE::FixedFace face = face_warp_test::astronaut();
        for (VRC::Vec2& p : face.points) p.x += 512.f * half;
        face.width = photo.width;
        face.height = photo.height;
        face.id = half + 1;
        photo.faces.push_back(face);
    }
    return photo;
}

// While alive, the engine's limits are what every GLES 2 device offers and
// no more; the device's own come back after.
class Gles2MinimumLimits {
public:
    explicit Gles2MinimumLimits(VRC::RenderEngine& engine) : m_config(engine.getConfiguration()) {
        EXPECT_NE(m_config, nullptr);
        if (!m_config) return;
        m_vertex = m_config->m_maxVertexUniformVectors;
        m_fragment = m_config->m_maxFragmentUniformVectors;
        m_config->m_maxVertexUniformVectors = VRC::GraphicsConfiguration::kMinVertexUniformVectors;
        m_config->m_maxFragmentUniformVectors = VRC::GraphicsConfiguration::kMinFragmentUniformVectors;
    }
    ~Gles2MinimumLimits() {
        if (!m_config) return;
        m_config->m_maxVertexUniformVectors = m_vertex;
        m_config->m_maxFragmentUniformVectors = m_fragment;
    }
    Gles2MinimumLimits(const Gles2MinimumLimits&) = delete;
    Gles2MinimumLimits& operator=(const Gles2MinimumLimits&) = delete;

private:
    VRC::GraphicsConfiguration* m_config;
    int m_vertex = 0;
    int m_fragment = 0;
};

// Every live program of the context fits the minimums; answers how many were counted.
inline size_t expectLiveProgramsWithinGles2Minimums(const std::string& what) {
    const std::vector<platform::testing::StageVectors> programs = platform::testing::liveProgramUniformVectors();
    for (const auto& p : programs) {
        EXPECT_LE(p.vertex, VRC::GraphicsConfiguration::kMinVertexUniformVectors) << what << ": program " << p.program;
        EXPECT_LE(p.fragment, VRC::GraphicsConfiguration::kMinFragmentUniformVectors) << what << ": program "
                                                                                      << p.program;
    }
    return programs.size();
}

// The largest difference of any byte.
inline int maxDiff(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b) {
    int worst = a.size() == b.size() ? 0 : 255;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) worst = std::max(worst, std::abs(int(a[i]) - int(b[i])));
    return worst;
}

}  // namespace limits_test
