// The 2D face filter on a real render engine: picked faces drawn by their
// tracks under the background's holes, a two-quad track alternating over a
// ten-frame background, and a frame without one of its pick results.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "effect/Features/2DSticker/tests/StickerGlSupport.h"
#include "effect/Features/Base/2DBase/StickerUtil/Process/Sticker2DProcessor.h"
#include "effect/Features/Face2D/Face2DFeature.h"
#include "effect/Features/Face2D/filter/Face2DFilter.h"
#include "effect/Features/Face2D/parser/Face2DParser.h"
#include "effect/algorithm/FacePick/FacePickResult.h"
#include "render_core/core/CBundle.h"

using namespace VQE;
using namespace sticker_test;

namespace {

constexpr int S = 64;
// Holes of the background, in pixels: [x0, x1) x [y0, y1).
constexpr int kHoles[2][4] = {{8, 24, 8, 24}, {40, 56, 36, 52}};
const unsigned char kFaceColours[2][4] = {{10, 250, 10, 255}, {250, 10, 250, 255}};

// Background frames: colour patch i, transparent inside the two holes.
void writeBackground(const std::string& dir, int frames) {
    const std::string folder = dir + "/bg";
    ASSERT_EQ(std::system(("mkdir -p '" + folder + "'").c_str()), 0);
    for (int i = 0; i < frames; ++i) {
        std::vector<unsigned char> rgba(S * S * 4);
        unsigned char c[4];
        patchColour(i, c);
        for (int y = 0; y < S; ++y)
            for (int x = 0; x < S; ++x) {
                bool hole = false;
                for (const auto& h : kHoles) hole = hole || (x >= h[0] && x < h[1] && y >= h[2] && y < h[3]);
                for (int k = 0; k < 4; ++k) rgba[(y * S + x) * 4 + k] = hole ? 0 : c[k];
            }
        char file[32];
        std::snprintf(file, sizeof(file), "/bg_%03d.png", i);
        ASSERT_TRUE(platform::testing::writePng(folder + file, rgba.data(), S, S));
    }
}

// A quad a little larger than hole h, as track numbers (x, -y per corner).
std::vector<float> trackQuad(int h) {
    const float x0 = (kHoles[h][0] - 4) / 32.f - 1, x1 = (kHoles[h][1] + 4) / 32.f - 1;
    const float y0 = (kHoles[h][2] - 4) / 32.f - 1, y1 = (kHoles[h][3] + 4) / 32.f - 1;
    return {x0, -y0, x1, -y0, x1, -y1, x0, -y1};
}

std::vector<int> pixel(const std::vector<unsigned char>& image, int x, int y) {
    const unsigned char* p = &image[(static_cast<size_t>(y) * S + x) * 4];
    return {p[0], p[1], p[2]};
}

class GlFace2DTest : public chain_test::GlEngineTest {
protected:
    void SetUp() override {
        GlEngineTest::SetUp();
        if (IsSkipped()) return;
        m_frameBytes = chain_test::pattern(S, S);
        m_frame = upload(m_frameBytes, S, S);
        for (int i = 0; i < 2; ++i) {
            std::vector<unsigned char> face(16 * 16 * 4);
            for (size_t p = 0; p < face.size(); p += 4) std::copy(kFaceColours[i], kFaceColours[i] + 4, face.begin() + p);
            m_faceTextures[i] = upload(face, 16, 16);
            m_results[i].texture = m_faceTextures[i].get();
            m_results[i].index = i;
        }
    }
    void TearDown() override {
        m_filter.reset();
        m_frame = VRC::SharePtr<VRC::Texture>();
        for (auto& t : m_faceTextures) t = VRC::SharePtr<VRC::Texture>();
        GlEngineTest::TearDown();
    }

    void start(int frames, const std::vector<std::vector<float>>& tracks) {
        writeBackground(m_dir.path(), frames);
        auto* config = new vqe_filter_face_pick_config_st();
        vqe_2dsticker_object_st bg = makePart(m_dir.path(), "bg", frames, frames);
        bg.width = bg.height = S;
        config->bgSticker.stickerObjects.push_back(bg);
        for (const auto& numbers : tracks) {
            FaceTrack track;
            for (size_t g = 0; g + 8 <= numbers.size(); g += 8) {
                std::vector<VRC::Vec3> quad;
                for (size_t v = 0; v < 4; ++v) quad.emplace_back(numbers[g + 2 * v], -numbers[g + 2 * v + 1], 0.f);
                track.frames.push_back(quad);
            }
            config->faceTracks.push_back(track);
        }
        m_filter = std::make_unique<Face2DFilter>();
        m_filter->setParam(config);
        prepare(*m_filter, "face2d", S, S);
        EXPECT_EQ(m_filter->getFacePickNum(), Face2DFilter::DEFAULT_FACE_PICK_NUM);
        ASSERT_TRUE(m_filter->initialize());
        ASSERT_TRUE(waitLoaded(*m_filter->getProcessor()->getLoader(), m_filter->getProcessor()->getFramePaths()));
    }

    std::vector<unsigned char> step() {
        m_filter->setInputTexture(m_frame.get(), 0);
        m_filter->processNewFrame(m_bundle, 0);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        return read(m_filter->getStageOutputTexture());
    }

    calv_test::TempFolder m_dir{"gl_face2d"};
    std::unique_ptr<Face2DFilter> m_filter;
    std::vector<unsigned char> m_frameBytes;
    VRC::SharePtr<VRC::Texture> m_frame;
    VRC::SharePtr<VRC::Texture> m_faceTextures[2];
    FacePickResult m_results[2];
    VRC::CBundle m_bundle;
};

}  // namespace

TEST_F(GlFace2DTest, PickedFacesShowThroughTheBackgroundsHoles) {
    std::vector<float> first = trackQuad(0), second = trackQuad(1);
    start(4, {first, second});
    EXPECT_EQ(m_filter->getFacePickNum(), 2);
    m_bundle.SetHandle("face_pick_0", &m_results[0]);
    m_bundle.SetHandle("face_pick_1", &m_results[1]);
    for (int draw = 0; draw < 4; ++draw) {
        const auto out = step();
        const int f = m_filter->getProcessor()->getCurFrameIndex();
        EXPECT_EQ(f, draw / 2);
        // Expected: the background patch everywhere but the holes, the faces in them.
        std::vector<unsigned char> expected(S * S * 4);
        unsigned char c[4];
        patchColour(f, c);
        for (int y = 0; y < S; ++y)
            for (int x = 0; x < S; ++x) {
                const unsigned char* colour = c;
                for (int h = 0; h < 2; ++h)
                    if (x >= kHoles[h][0] && x < kHoles[h][1] && y >= kHoles[h][2] && y < kHoles[h][3])
                        colour = kFaceColours[h];
                std::copy(colour, colour + 4, expected.begin() + (y * S + x) * 4);
            }
        expectImage(out, expected, S, S, 2, "face2d_holes_" + std::to_string(draw));
    }
}

TEST_F(GlFace2DTest, SixteenNumberTrackAlternatesQuadsOverTenFrames) {
    std::vector<float> track = trackQuad(0);
    const std::vector<float> other = trackQuad(1);
    track.insert(track.end(), other.begin(), other.end());
    start(10, {track});
    EXPECT_EQ(m_filter->getFacePickNum(), 1);
    m_bundle.SetHandle("face_pick_0", &m_results[0]);
    const std::vector<int> face(kFaceColours[0], kFaceColours[0] + 3);
    for (int draw = 0; draw < 20; ++draw) {
        const auto out = step();
        const int f = m_filter->getProcessor()->getCurFrameIndex();
        ASSERT_EQ(f, draw / 2);
        // Even frames put the face under hole 0, odd ones under hole 1; the
        // other hole shows the frame.
        const int with = f % 2, without = 1 - with;
        EXPECT_EQ(pixel(out, kHoles[with][0] + 8, kHoles[with][2] + 8), face) << "frame " << f;
        const int x = kHoles[without][0] + 8, y = kHoles[without][2] + 8;
        EXPECT_EQ(pixel(out, x, y), pixel(m_frameBytes, x, y)) << "frame " << f;
    }
}

TEST_F(GlFace2DTest, MissingPickResultSuppressesTheFrame) {
    start(4, {trackQuad(0), trackQuad(1)});
    m_bundle.SetHandle("face_pick_0", &m_results[0]);
    for (int draw = 0; draw < 3; ++draw) expectImage(step(), m_frameBytes, S, S, 1, "face2d_missing_pick");
    EXPECT_EQ(m_filter->getProcessor()->getCurFrameIndex(), -1);
    // Once the result is there the frame draws.
    m_bundle.SetHandle("face_pick_1", &m_results[1]);
    step();
    EXPECT_EQ(m_filter->getProcessor()->getCurFrameIndex(), 0);
}

TEST_F(GlFace2DTest, FeatureAnswersThePickCount) {
    Face2DFeature feature;
    EXPECT_EQ(feature.getFacePickNum(), 0);  // no filter yet
    Face2DFeature::registerFeature();
    writeBackground(m_dir.path(), 2);
    m_dir.write("bg.json", R"({"parts": {"bg": {"frameCount": 2, "width": 64, "height": 64, "positionType": 0,
        "positionRelationType": 0, "triggerLoop": 0, "triggerDelay": 0, "triggerType": 0, "triggerStop": false,
        "zPosition": 0, "position": {"positionX": [{"index": 106}], "positionY": []}, "rotateCenter": [],
        "scale": {"scaleX": {"pointA": [], "pointB": []}, "scaleY": {"pointA": [], "pointB": []}}}}})");
    m_dir.write("content.json", R"({"tag": "f", "content": {"bgFramePath": "bg.json", "faceTrack": [
        {"track": [-1, 1, 1, 1, 1, -1, -1, -1]}, {"track": [-1, 1, 1, 1, 1, -1, -1, -1]},
        {"track": [-1, 1, 1, 1, 1, -1, -1, -1]}]}})");
    ASSERT_EQ(feature.initWithFile(m_dir.path()), 0);
    ASSERT_NE(dynamic_cast<Face2DFilter*>(feature.getRenderProtocol()), nullptr);
    EXPECT_EQ(feature.getFacePickNum(), 2);  // before the filter initialises
    auto* filter = static_cast<Face2DFilter*>(feature.getRenderProtocol());
    prepare(*filter, "face2d", S, S);
    ASSERT_TRUE(filter->initialize());
    EXPECT_EQ(feature.getFacePickNum(), 3);
}
