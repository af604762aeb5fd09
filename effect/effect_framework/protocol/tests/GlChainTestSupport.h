#pragma once
// A real render engine on the test's EGL context, pattern textures and the
// two test filters of the chain tests: "pass-through" and "tint".

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "effect/Features/Base/VQEImageProcessFilter.h"
#include "platform/gl/testing/GlTestFixture.h"
#include "platform/gl/testing/ImageCompare.h"
#include "render_core/core/RenderDevice.h"
#include "render_core/core/RenderEngine.h"
#include "render_core/core/Texture.h"
#include "render_core/core/TextureManager.h"
#include "render_core/core/Vec4.h"
#include "render_core/render/RenderFactory.h"

namespace chain_test {

// A w×h RGBA pattern: red ramps along x, green along y, blue a checker, alpha 255.
inline std::vector<unsigned char> pattern(unsigned w, unsigned h) {
    std::vector<unsigned char> p(w * h * 4);
    for (unsigned y = 0; y < h; ++y)
        for (unsigned x = 0; x < w; ++x) {
            unsigned char* px = &p[(y * w + x) * 4];
            px[0] = static_cast<unsigned char>(x * 255 / (w > 1 ? w - 1 : 1));
            px[1] = static_cast<unsigned char>(y * 255 / (h > 1 ? h - 1 : 1));
            px[2] = ((x + y) & 1) ? 200 : 40;
            px[3] = 255;
        }
    return p;
}

// Multiplies its input by the uniform "uTint"; only a fragment shader of its own.
class TintFilter : public VQE::VQEImageProcessFilter {
public:
    explicit TintFilter(const VRC::Vec4& tint) : m_tint(tint) {
        m_className = "TintFilter";
        m_fragmentShader =
            "precision highp float;\n"
            "varying vec2 textureCoordinate;\n"
            "uniform sampler2D inputImageTexture1;\n"
            "uniform vec4 uTint;\n"
            "void main() { gl_FragColor = texture2D(inputImageTexture1, textureCoordinate) * uTint; }\n";
    }
    void initializeExtraConfiguration() override { setFloatVec4(m_tint, "uTint"); }
    VRC::Vec4 m_tint;
};

inline std::vector<unsigned char> tinted(const std::vector<unsigned char>& src, const VRC::Vec4& t) {
    std::vector<unsigned char> out(src.size());
    const float f[4] = {t.x, t.y, t.z, t.w};
    for (size_t i = 0; i < src.size(); ++i)
        out[i] = static_cast<unsigned char>(std::lround(src[i] * f[i % 4]));
    return out;
}

class GlEngineTest : public platform::testing::GlTest {
protected:
    void SetUp() override {
        platform::testing::GlTest::SetUp();
        m_engine = VRC::RenderFactory::getInstance()->createRenderEngine(VRC::ER_GLES30, false);
        ASSERT_TRUE(m_engine);
        ASSERT_TRUE(m_engine->init(true));
        m_engine->getRenderDevice()->prepare();
    }
    void TearDown() override {
        m_engine.reset();
        platform::testing::GlTest::TearDown();
    }

    VRC::SharePtr<VRC::Texture> upload(const std::vector<unsigned char>& rgba, unsigned w, unsigned h,
                                       const char* name = "") {
        return VRC::SharePtr<VRC::Texture>(m_engine->getTextureManager()->createTexture(
            name, VRC::TT_2D, w, h, 0, VRC::PF_RGBA8, rgba.data(), false));
    }
    VRC::SharePtr<VRC::Texture> empty(unsigned w, unsigned h) {
        return VRC::SharePtr<VRC::Texture>(m_engine->getTextureManager()->createTexture(
            "", VRC::TT_2D, w, h, 0, VRC::PF_RGBA8, nullptr, false));
    }
    std::vector<unsigned char> read(VRC::Texture* t) {
        std::vector<unsigned char> out(t->getWidth() * t->getHeight() * 4);
        m_engine->getRenderDevice()->readPixels(VRC::Viewport(0, 0, t->getWidth(), t->getHeight()), VRC::PF_RGBA8,
                                                out.data(), t);
        return out;
    }
    void expectImage(const std::vector<unsigned char>& actual, const std::vector<unsigned char>& expected,
                     unsigned w, unsigned h, int tolerance, const std::string& name) {
        ASSERT_EQ(actual.size(), expected.size());
        auto r = platform::testing::compareRgba(actual, expected, static_cast<int>(w), static_cast<int>(h),
                                                tolerance, name);
        EXPECT_TRUE(r.match) << name << ": max diff " << r.maxDiff << ", " << r.mismatched << " pixels; "
                             << r.actualPath;
    }
    // Gives a filter the engine, a tag and the full viewport.
    template <class F>
    void prepare(F& filter, const char* tag, unsigned w, unsigned h) {
        filter.setTag(tag);
        filter.attachRenderEngine(m_engine.get());
        filter.setViewport(VRC::Viewport(0, 0, w, h));
    }

    std::unique_ptr<VRC::RenderEngine> m_engine;
};

}  // namespace chain_test
