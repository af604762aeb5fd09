// The fixed two-face reshape on a real context against a per-pixel CPU copy
// of its shader, and the built-in reshape through the exported C functions
// on the demo photo with its fixed face, one package per type.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "effect/Features/Beauty/tests/BeautyTestSupport.h"
#include "effect/Features/FaceDistortion/tests/FaceDistortionTestSupport.h"
#include "effect/Features/FaceReshape/FaceReshapeFilter.h"
#include "effect/algorithm/FixedFace/FixedFaceSource.h"
#include "effect/api/ApiFrame.h"
#include "effect/api/tests/GlApiTestSupport.h"
#include "effect/api/vqe_effect_algorithm_api.h"
#include "effect/api/vqe_effect_api.h"
#include "effect/api/vqe_effect_builtin_api.h"
#include "effect/base/EffectManager.h"
#include "effect/effect_framework/protocol/tests/GlChainTestSupport.h"
#include "platform/gl/testing/GlTestFixture.h"
#include "render_core/core/CBundle.h"

namespace {

using VQE::FixedFace;
using VQE::FixedFaceSource;
using VRC::Vec2;

struct P {
    double x, y;
};
P operator+(P a, P b) { return {a.x + b.x, a.y + b.y}; }
P operator-(P a, P b) { return {a.x - b.x, a.y - b.y}; }
P operator*(P a, double k) { return {a.x * k, a.y * k}; }
double dist(P a, P b) { return std::hypot(a.x - b.x, a.y - b.y); }
P scaled(P a) { return {a.x * 0.72, a.y * 1.28}; }

P faceStretch(P coord, P origin, P target, double radius) {
    P direction = target - origin;
    const double len = std::hypot(direction.x, direction.y);
    if (len > radius) direction = direction * (radius / len);
    return direction * std::clamp(1.0 - dist(coord, origin) / radius, 0.0, 1.0);
}

P eyeZoom(P coord, P eye, double radius) {
    const double d = std::hypot((coord.x - eye.x) * 0.5625, coord.y - eye.y);
    if (d <= radius) coord = eye + (coord - eye) * std::pow(d / radius, 0.16);
    return coord;
}

// One face of the shader; l holds its twelve slots.
P reshapeFace(P coord, const P* l, P anchorL, P anchorR, double side, double lowJaw, double intensity) {
    const double faceWidth = dist(scaled(l[4]), scaled(l[5]));
    const double eyeRadius = 0.3 * dist(scaled(l[6]), scaled(l[7]));
    const P start = coord;
    coord = eyeZoom(coord, l[4], eyeRadius);
    coord = eyeZoom(coord, l[5], eyeRadius);
    coord = coord - faceStretch(coord, l[0], anchorL + (l[0] - anchorL) * 0.96, side * faceWidth);
    coord = coord - faceStretch(coord, l[2], anchorR + (l[2] - anchorR) * 0.96, side * faceWidth);
    coord = coord - faceStretch(coord, l[1], l[3] + (l[1] - l[3]) * 0.9, 1.5 * faceWidth);
    const P centre = l[3] + (l[1] - l[3]) * 0.7;
    coord = coord - faceStretch(coord, l[8], centre + (l[8] - centre) * 0.95, lowJaw * faceWidth);
    coord = coord - faceStretch(coord, l[9], centre + (l[9] - centre) * 0.95, lowJaw * faceWidth);
    coord = coord - faceStretch(coord, l[10], centre + (l[10] - centre) * 0.9, 1.2 * faceWidth);
    coord = coord - faceStretch(coord, l[11], centre + (l[11] - centre) * 0.9, 1.2 * faceWidth);
    return start + (coord - start) * intensity;
}

std::vector<unsigned char> reshapeReference(const std::vector<unsigned char>& frame, int w, int h,
                                            const std::vector<FixedFace>& faces, double intensity) {
    P loc[24] = {};
    for (size_t f = 0; f < faces.size() && f < 2; ++f)
        for (int j = 0; j < 12; ++j) {
            const Vec2& p = faces[f].points[static_cast<size_t>(VQE::FaceReshapeFilter::kLandmarks[j])];
            loc[f * 12 + static_cast<size_t>(j)] = {static_cast<float>(p.x / w), static_cast<float>(p.y / h)};
        }
    std::vector<unsigned char> out(frame.size());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            P c{(x + 0.5) / w, (y + 0.5) / h};
            if (loc[3].x > 0.03 && loc[3].y > 0.03) c = reshapeFace(c, loc, loc[3], loc[3], 1.0, 1.2, intensity);
            if (loc[13].x > 0.03 && loc[13].y > 0.03)
                c = reshapeFace(c, loc + 12, loc[18], loc[19], 0.6, 1.0, intensity);
            for (int k = 0; k < 4; ++k)
                out[static_cast<size_t>((y * w + x) * 4 + k)] = static_cast<unsigned char>(
                    std::lround(std::clamp(mesh_probe::bilinear(frame, w, h, c.x, c.y, k), 0.0, 1.0) * 255.0));
        }
    return out;
}

class GlFaceReshapeFilter : public chain_test::GlEngineTest {
protected:
    std::vector<unsigned char> drawFrame(VQE::FaceReshapeFilter& filter, const std::vector<unsigned char>& frame, int w,
                                         int h, const std::vector<FixedFace>& faces) {
        auto input = upload(frame, static_cast<unsigned>(w), static_cast<unsigned>(h), "reshape_input");
        filter.setInputTexture(input.get(), 0);
        auto result = fd_test::faceResult(faces, w, h);
        VRC::CBundle bundle;
        bundle.SetHandle("facedetect", result.get());
        bundle.SetInt("display_width", w);
        bundle.SetInt("display_height", h);
        filter.processNewFrame(bundle, 0);
        std::vector<unsigned char> out;
        if (filter.getOutputTexture()) out = read(filter.getOutputTexture());
        CALV_EXPECT_NO_GL_ERROR();
        return out;
    }
};

TEST_F(GlFaceReshapeFilter, TwoFacesAtHalfStrengthMatchTheShader) {
    const int w = 360, h = 640;
    // Full-frame passes sample at interpolated positions a few hundredths of
    // a pixel off on the software rasteriser: a smooth frame keeps that
    // within the tolerance where a checker's hard edges would not.
    const std::vector<unsigned char> frame = fd_test::waves(w, h);
    const std::vector<FixedFace> faces = {FixedFaceSource::syntheticFace(w, h, 90.f, Vec2(120.f, 200.f)),
                                          FixedFaceSource::syntheticFace(w, h, 80.f, Vec2(250.f, 450.f), 10.f)};
    VQE::FaceReshapeFilter filter;
    prepare(filter, "reshape", w, h);
    filter.setIntensity(0.5f);
    const std::vector<unsigned char> out = drawFrame(filter, frame, w, h, faces);
    ASSERT_TRUE(filter.lastDrew());
    const std::vector<unsigned char> half = reshapeReference(frame, w, h, faces, 0.5);
    const std::vector<unsigned char> full = reshapeReference(frame, w, h, faces, 1.0);
    EXPECT_GT(beauty_test::countOver(half, frame, 8), 300);
    // 4/255: the eye zoom's power curve is steep next to the eye centres.
    expectImage(out, half, w, h, 4, "reshape_half");
    // The second face follows the intensity too.
    EXPECT_GT(beauty_test::countOver(half, full, 8), 300);

    // The second face gone: its slot is emptied, only the first is warped.
    const std::vector<unsigned char> one = drawFrame(filter, frame, w, h, {faces[0]});
    expectImage(one, reshapeReference(frame, w, h, {faces[0]}, 0.5), w, h, 4, "reshape_one");
    // No face: the input.
    EXPECT_EQ(drawFrame(filter, frame, w, h, {}), frame);
    EXPECT_FALSE(filter.lastDrew());
}

// ---- C interface ------------------------------------------------------------------

constexpr int kW = 512;
constexpr int kH = 512;

class GlFaceReshapeApi : public platform::testing::GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        ASSERT_TRUE(FixedFaceSource::loadFaceFile(
            std::string(CALV_SOURCE_DIR) + "/effect/Features/FaceMakeupV2/tests/data/astronaut_face106.json", m_face));
        ASSERT_EQ(vqe_effect_create(&m_handle), 0);
        {
            auto guard = VQE::effectManagers->getPointerHandleGuard(VQE::api::slotOf(m_handle));
            ASSERT_TRUE(guard.get());
            const FixedFace face = m_face;
            guard.get()->setAlgorithmSystemFactory(
                [face] { return std::unique_ptr<VQE::AlgorithmSystemInterface>(new FixedFaceSource({face})); });
        }
        ASSERT_EQ(vqe_effect_init(m_handle, kW, kH, CALV_SOURCE_DIR, "test"), 0);
    }
    void TearDown() override {
        vqe_effect_destroy(m_handle);
        GlTest::TearDown();
    }
    std::vector<unsigned char> frames() {
        std::vector<unsigned char> out(m_input.size(), 0);
        for (int i = 0; i < 2; ++i) {
            m_time += 0.033;
            vqe_effect_algorithm_buffer(m_handle, kW, kH, m_input.data(), 0, m_time);
            EXPECT_EQ(vqe_effect_ai_process_buffer(m_handle, m_input.data(), VQE_AI_PIXEL_FORMAT_RGBA, kW, kH, kW * 4,
                                                   out.data(), VQE_AI_PIXEL_FORMAT_RGBA, m_time),
                      0);
        }
        return out;
    }

    vqe_effect_handle_t m_handle = nullptr;
    FixedFace m_face;
    const std::vector<unsigned char> m_input = beauty_test::demoFrame(kW, kH);
    double m_time = 0.0;
};

TEST_F(GlFaceReshapeApi, EveryTypeReshapesThePhotoAndAnEmptyFolderStops) {
    EXPECT_EQ(api_test::maxDiff(frames(), m_input), 0);
    for (const char* type : {"reshape_v1", "reshape_v2", "reshape_v3"}) {
        SCOPED_TRACE(type);
        const std::string folder = std::string(CALV_SOURCE_DIR) + "/effect/Features/FaceReshape/resources/" + type;
        ASSERT_EQ(vqe_effect_set_reshape_face(m_handle, folder.c_str()), 0);
        ASSERT_EQ(vqe_effect_set_intensity(m_handle, 4, 0.8f), 0);
        const std::vector<unsigned char> out = frames();
        EXPECT_GT(beauty_test::countOver(out, m_input, 6), 300);
        // Changes stay around the face.
        long far = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                if (y > 40 && y < kH - 40 && x > 40 && x < kW - 40) continue;
                const size_t i = static_cast<size_t>((y * kW + x) * 4);
                for (int k = 0; k < 3; ++k) far += std::abs(int(out[i + k]) - int(m_input[i + k])) > 2;
            }
        EXPECT_EQ(far, 0);
    }
    ASSERT_EQ(vqe_effect_set_reshape_face(m_handle, ""), 0);
    EXPECT_EQ(api_test::maxDiff(frames(), m_input), 0);
    EXPECT_LT(vqe_effect_set_reshape_face(m_handle, "/no/such/reshape"), 0);
    CALV_EXPECT_NO_GL_ERROR();
}

}  // namespace
