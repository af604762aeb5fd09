// The sky-box player on a real context: cube frames made from six face
// sequences of PNGs, played on the clock, and faces of unequal length.
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "effect/Features/Base/3DBase/base/res/SkyboxImageProcessor.h"
#include "effect/base/ImageLoadingTask.h"
#include "effect/base/ImageManager.h"
#include "effect/effect_framework/res/tests/AssetTestSupport.h"
#include "platform/gl/testing/GlTestFixture.h"
#include "platform/gl/testing/ImageCompare.h"
#include "render_core/core/Texture.h"
#include "render_core/render/gles30/TextureGLES30.h"

using VQE::SkyboxImageProcessor;

namespace {

constexpr int kSize = 4;

// The colour of face f in frame k: every file its own.
std::vector<unsigned char> colourOf(int face, int frame) {
    return {static_cast<unsigned char>(20 + face * 40), static_cast<unsigned char>(30 + frame * 90), 200, 255};
}

class GlSkyboxImageProcessor : public platform::testing::GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        m_dir = assettest::scratchDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
        m_textures = std::make_unique<VRC::TextureManagerGLES30>(false);
        // Decodes through the normal decoder, writing down every path.
        m_images = std::make_unique<VQE::ImageManager>([this](const std::string& path, bool premultiply) {
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_decoded.insert(path);
            }
            return VQE::ImageLoadingTask::decodeFile(path, premultiply);
        });
        m_images->setTextureManager(m_textures.get());
    }
    void TearDown() override {
        m_players.clear();
        m_images.reset();
        m_textures.reset();
        if (m_program) glDeleteProgram(m_program);
        GlTest::TearDown();
    }

    // Six faces; face f holds `frames[f]` solid-colour PNGs.
    std::vector<std::vector<std::string>> makeFaces(const std::vector<int>& frames) {
        std::vector<std::vector<std::string>> faces;
        for (size_t f = 0; f < frames.size(); ++f) {
            std::vector<std::string> face;
            for (int k = 0; k < frames[f]; ++k) {
                const std::string path = m_dir + "/f" + std::to_string(f) + "_" + std::to_string(k) + ".png";
                std::vector<unsigned char> rgba;
                for (int i = 0; i < kSize * kSize; ++i) {
                    const auto c = colourOf(static_cast<int>(f), k);
                    rgba.insert(rgba.end(), c.begin(), c.end());
                }
                EXPECT_TRUE(platform::testing::writePng(path, rgba.data(), kSize, kSize));
                face.push_back(path);
            }
            faces.push_back(face);
        }
        return faces;
    }
    SkyboxImageProcessor* player(const std::vector<std::vector<std::string>>& faces, float fps) {
        m_players.emplace_back(new SkyboxImageProcessor());
        SkyboxImageProcessor* p = m_players.back().get();
        p->initialize(faces, fps, m_images.get());
        return p;
    }
    bool decodedAny(const std::vector<std::vector<std::string>>& faces, int frame) {
        m_images->waitForIdle();
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const auto& face : faces)
            if (frame < static_cast<int>(face.size()) && m_decoded.count(face[static_cast<size_t>(frame)])) return true;
        return false;
    }

    // The cube's colour in the middle of each face (+X, -X, +Y, -Y, +Z, -Z),
    // drawn through a cube-map sampler into a 6x1 target.
    std::vector<unsigned char> faceColours(VRC::Texture* cube) {
        if (!m_program) m_program = buildProgram();
        Target target = makeTarget(6, 1);
        glViewport(0, 0, 6, 1);
        glUseProgram(m_program);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_CUBE_MAP, cube->getTextureId());
        glUniform1i(glGetUniformLocation(m_program, "cube"), 0);
        const float quad[] = {-1, -1, 1, -1, -1, 1, 1, 1};
        const GLint position = glGetAttribLocation(m_program, "position");
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glEnableVertexAttribArray(static_cast<GLuint>(position));
        glVertexAttribPointer(static_cast<GLuint>(position), 2, GL_FLOAT, GL_FALSE, 0, quad);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        glDisableVertexAttribArray(static_cast<GLuint>(position));
        glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
        glUseProgram(0);
        std::vector<unsigned char> out = readPixels(6, 1);
        destroyTarget(target);
        return out;
    }
    std::vector<unsigned char> expectedFrame(int frame) {
        std::vector<unsigned char> out;
        for (int f = 0; f < 6; ++f) {
            const auto c = colourOf(f, frame);
            out.insert(out.end(), c.begin(), c.end());
        }
        return out;
    }
    void expectFrame(SkyboxImageProcessor* p, int frame, const std::string& name) {
        VRC::Texture* cube = p->getFrame(false);
        ASSERT_NE(cube, nullptr) << name;
        EXPECT_EQ(cube->getTextureType(), VRC::TT_CUBE);
        auto r = platform::testing::compareRgba(faceColours(cube), expectedFrame(frame), 6, 1, 1, name);
        EXPECT_TRUE(r.match) << name << ": max diff " << r.maxDiff << "; " << r.actualPath;
    }

    static GLuint buildProgram() {
        const char* vs = "attribute vec2 position;\nvarying float x;\n"
                         "void main() { x = position.x * 0.5 + 0.5; gl_Position = vec4(position, 0.0, 1.0); }\n";
        const char* fs = "precision mediump float;\nuniform samplerCube cube;\nvarying float x;\n"
                         "void main() {\n"
                         "  float i = floor(x * 6.0);\n"
                         "  vec3 d = i < 0.5 ? vec3(1.0, 0.0, 0.0) : i < 1.5 ? vec3(-1.0, 0.0, 0.0)\n"
                         "         : i < 2.5 ? vec3(0.0, 1.0, 0.0) : i < 3.5 ? vec3(0.0, -1.0, 0.0)\n"
                         "         : i < 4.5 ? vec3(0.0, 0.0, 1.0) : vec3(0.0, 0.0, -1.0);\n"
                         "  gl_FragColor = textureCube(cube, d);\n}\n";
        auto compile = [](GLenum kind, const char* source) {
            GLuint s = glCreateShader(kind);
            glShaderSource(s, 1, &source, nullptr);
            glCompileShader(s);
            GLint ok = 0;
            glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
            EXPECT_EQ(ok, GL_TRUE);
            return s;
        };
        GLuint v = compile(GL_VERTEX_SHADER, vs);
        GLuint f = compile(GL_FRAGMENT_SHADER, fs);
        GLuint program = glCreateProgram();
        glAttachShader(program, v);
        glAttachShader(program, f);
        glLinkProgram(program);
        glDeleteShader(v);
        glDeleteShader(f);
        GLint linked = 0;
        glGetProgramiv(program, GL_LINK_STATUS, &linked);
        EXPECT_EQ(linked, GL_TRUE);
        return program;
    }

    std::string m_dir;
    std::unique_ptr<VRC::TextureManagerGLES30> m_textures;
    std::unique_ptr<VQE::ImageManager> m_images;
    std::vector<VRC::SharePtr<SkyboxImageProcessor>> m_players;
    std::mutex m_mutex;
    std::set<std::string> m_decoded;
    GLuint m_program = 0;
};

TEST_F(GlSkyboxImageProcessor, FramesAreTheCubesOfTheirFilesAndPlayOnTheClock) {
    const auto faces = makeFaces({3, 3, 3, 3, 3, 3});
    SkyboxImageProcessor* sky = player(faces, 8.f);
    EXPECT_TRUE(sky->isInitialized());
    EXPECT_TRUE(decodedAny(faces, 0));  // frame 0 preloaded at initialisation
    // Not shown before it plays.
    EXPECT_EQ(sky->getFrame(false), nullptr);
    sky->setPlay(0);  // endless
    expectFrame(sky, 0, "sky_frame0");
    sky->stepTo(0.125);  // 8 frames a second
    expectFrame(sky, 1, "sky_frame1");
    sky->stepTo(0.25);
    expectFrame(sky, 2, "sky_frame2");
    sky->stepTo(0.375);  // wraps
    expectFrame(sky, 0, "sky_frame0_again");
    for (int k = 0; k < 3; ++k) {
        sky->gotoFrame(k);
        expectFrame(sky, k, "sky_goto" + std::to_string(k));
    }
    CALV_EXPECT_NO_GL_ERROR();
}

TEST_F(GlSkyboxImageProcessor, SecondInitializeChangesNothing) {
    const auto faces = makeFaces({3, 3, 3, 3, 3, 3});
    const auto others = makeFaces({2, 2, 2, 2, 2});
    SkyboxImageProcessor* sky = player(faces, 10.f);
    sky->initialize(others, 30.f, nullptr);
    EXPECT_EQ(sky->getFaces(), faces);
    EXPECT_FLOAT_EQ(sky->getFps(), 10.f);
    EXPECT_EQ(sky->getRangeLength(), 3);
    sky->setPlay(0);
    sky->gotoFrame(2);
    expectFrame(sky, 2, "sky_second_initialize");
}

TEST_F(GlSkyboxImageProcessor, FacesOfUnequalLengthNeverReadPastAFace) {
    // The last face decides the frame count.
    const auto shortLast = makeFaces({3, 3, 3, 3, 3, 2});
    SkyboxImageProcessor* two = player(shortLast, 8.f);
    EXPECT_EQ(two->getRangeLength(), 2);
    two->setPlay(0);
    expectFrame(two, 0, "sky_short_last0");
    two->stepTo(0.125);
    expectFrame(two, 1, "sky_short_last1");
    two->stepTo(0.25);  // two frames, then round again
    expectFrame(two, 0, "sky_short_last_wrap");

    // A short first face: three frames, the third without a cube.
    m_images->forceCleanUp();
    const auto shortFirst = makeFaces({2, 3, 3, 3, 3, 3});
    SkyboxImageProcessor* three = player(shortFirst, 10.f);
    EXPECT_EQ(three->getRangeLength(), 3);
    three->setPlay(0);
    expectFrame(three, 0, "sky_short_first0");
    three->gotoFrame(1);
    expectFrame(three, 1, "sky_short_first1");
    three->gotoFrame(2);
    EXPECT_EQ(three->getFrame(false), nullptr);
    EXPECT_TRUE(three->facePaths(2).empty());
    EXPECT_FALSE(decodedAny(shortFirst, 2));  // nothing of frame 2 was queued or read
    CALV_EXPECT_NO_GL_ERROR();
}

TEST_F(GlSkyboxImageProcessor, OnlySixFacesMakeACube) {
    for (const std::vector<int>& counts : {std::vector<int>{2, 2, 2, 2, 2}, std::vector<int>{2, 2, 2, 2, 2, 2, 2},
                                           std::vector<int>{}}) {
        const auto faces = makeFaces(counts);
        SkyboxImageProcessor* sky = player(faces, 10.f);
        sky->setPlay(0);
        EXPECT_EQ(sky->getFrame(false), nullptr) << counts.size() << " faces";
        sky->stepTo(0.1);
        EXPECT_EQ(sky->getFrame(false), nullptr) << counts.size() << " faces";
        EXPECT_FALSE(decodedAny(faces, 0)) << counts.size() << " faces";
        EXPECT_FALSE(decodedAny(faces, 1)) << counts.size() << " faces";
    }
}

TEST_F(GlSkyboxImageProcessor, PlayEndStopsWithoutMovingTheClock) {
    const auto faces = makeFaces({3, 3, 3, 3, 3, 3});
    SkyboxImageProcessor* sky = player(faces, 10.f);
    std::vector<int> events;
    sky->setAnimEventCallback([&](const char*, const char*, const char*, VQS::VQE_ANIMATION_EVENT_CODE code) {
        events.push_back(static_cast<int>(code));
        return true;
    });
    sky->setHideWhenPlayEnd(false);
    sky->setPlay(1);  // once
    sky->stepTo(0.25);
    EXPECT_TRUE(sky->isPlaying());
    sky->stepTo(0.35);
    EXPECT_FALSE(sky->isPlaying());
    EXPECT_TRUE(sky->animationEnd());
    EXPECT_DOUBLE_EQ(sky->getPosition(), 2.0);
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back(), static_cast<int>(VQS::VQE_ANIMATION_END));
    expectFrame(sky, 2, "sky_end_frame");
}

}  // namespace
