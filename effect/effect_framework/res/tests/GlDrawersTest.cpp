// Texture drawers on a real context: a quad with a texture into a target,
// pipelines following the latest target, and the blur drawer at radius 0.

#include "effect/effect_framework/protocol/tests/GlChainTestSupport.h"
#include "effect/effect_framework/res/BaseDrawer.h"
#include "effect/effect_framework/res/BlurPartsTextureDrawer.h"
#include "render_core/core/Program.h"
#include "render_core/core/ProgramManager.h"
#include "render_core/core/RenderEngine.h"
#include "render_core/core/RenderPipeline.h"
#include "render_core/core/RenderState.h"
#include "render_core/core/TextureState.h"
#include "render_core/core/Vec2.h"
#include "render_core/core/Vec3.h"

using chain_test::GlEngineTest;
using chain_test::pattern;

namespace {

class GlDrawers : public GlEngineTest {
protected:
    // Draws `texture` through the quad drawer over the whole of `target`.
    void drawWhole(VQE::QuadTextureDrawer& drawer, VRC::Texture* texture, VRC::Texture* target) {
        // Corners in the order of the drawer's UVs (0,1) (1,1) (1,0) (0,0).
        drawer.setVertexPos({VRC::Vec3(-1, 1, 0), VRC::Vec3(1, 1, 0), VRC::Vec3(1, -1, 0), VRC::Vec3(-1, -1, 0)});
        drawer.setTexture(texture);
        drawer.setRenderTarget(target);
        drawer.setViewport(VRC::Viewport(0, 0, target->getWidth(), target->getHeight()));
        drawer.draw();
        m_engine->render();
    }
};

TEST_F(GlDrawers, QuadTextureDrawerDrawsTextureIntoTarget) {
    constexpr unsigned W = 8, H = 8;
    const auto src = pattern(W, H);
    auto texture = upload(src, W, H);
    auto target = empty(W, H);
    VQE::QuadTextureDrawer drawer("quad_drawer", m_engine.get());
    drawer.init();
    ASSERT_TRUE(drawer.isInitialized());
    ASSERT_NE(drawer.getProgram(), nullptr);
    drawWhole(drawer, texture.get(), target.get());
    expectImage(read(target.get()), src, W, H, 1, "quad_drawer");

    // A new target: the pipeline follows it on the next draw.
    auto second = empty(W, H);
    drawer.setRenderTarget(second.get());
    drawer.draw();
    m_engine->render();
    expectImage(read(second.get()), src, W, H, 1, "quad_drawer_second");
}

// A drawer of its own whose shader keeps the texture drawer's names: it swaps
// red and blue, so the image shows that its own program drew.
class SwappingDrawer : public VQE::QuadTextureDrawer {
public:
    using QuadTextureDrawer::QuadTextureDrawer;
    void init() override {
        QuadTextureDrawer::init();
        if (!m_engine) return;
        setProgram(m_engine->getProgramManager()
                       ->createProgram("swapping_drawer",
                                       "attribute vec3 attPosition;\nattribute vec2 attUV;\n"
                                       "varying vec2 textureCoords;\n"
                                       "void main() { gl_Position = vec4(attPosition, 1.0); textureCoords = attUV; }\n",
                                       "precision mediump float;\nvarying vec2 textureCoords;\n"
                                       "uniform sampler2D textureSampler;\n"
                                       "void main() { gl_FragColor = texture2D(textureSampler, textureCoords).bgra; }\n")
                       .get());
    }
};

TEST_F(GlDrawers, SubclassShaderSamplesTheDrawersSamplerAndCoordinates) {
    constexpr unsigned W = 8, H = 4;
    const auto src = pattern(W, H);
    auto texture = upload(src, W, H);
    auto target = empty(W, H);
    SwappingDrawer drawer("swapping_drawer", m_engine.get());
    drawer.init();
    ASSERT_NE(drawer.getProgram(), nullptr);
    drawWhole(drawer, texture.get(), target.get());
    std::vector<unsigned char> expected = src;
    for (unsigned i = 0; i < W * H; ++i) std::swap(expected[i * 4], expected[i * 4 + 2]);
    expectImage(read(target.get()), expected, W, H, 1, "swapping_drawer");
    // The texture went to the "textureSampler" binding, and a second texture
    // replaces it there instead of adding a binding.
    ASSERT_NE(drawer.getTextureState("textureSampler"), nullptr);
    auto other = upload(std::vector<unsigned char>(W * H * 4, 200), W, H);
    drawer.setTexture(other.get());
    drawer.draw();
    m_engine->render();
    EXPECT_EQ(drawer.getRenderState()->getTextureState("textureSampler")->getTexture(), other.get());
    expectImage(read(target.get()), std::vector<unsigned char>(W * H * 4, 200), W, H, 1, "swapping_drawer_second");
}

TEST_F(GlDrawers, WithoutTargetCommandCarriesNoPipeline) {
    VQE::TextureDrawer drawer("no_target", m_engine.get());
    drawer.init();
    drawer.draw();
    EXPECT_EQ(drawer.getPipeline(), nullptr);
    m_engine->render();
}

TEST_F(GlDrawers, WithoutEngineNothingHappens) {
    VQE::TextureDrawer drawer("lonely", nullptr);
    drawer.init();
    EXPECT_FALSE(drawer.isInitialized());
    drawer.draw();  // logged and refused
    drawer.attach(m_engine.get());
    EXPECT_TRUE(drawer.isInitialized());
    EXPECT_NE(drawer.getProgram(), nullptr);
}

TEST_F(GlDrawers, BlurRadiusZeroReturnsInputAlpha) {
    constexpr unsigned W = 8, H = 8;
    std::vector<unsigned char> src(W * H * 4, 0);
    for (unsigned i = 0; i < W * H; ++i) src[i * 4 + 3] = static_cast<unsigned char>((i * 37) % 256);
    auto texture = upload(src, W, H);
    auto target = empty(W, H);
    VQE::BlurPartsTextureDrawer drawer("blur_drawer", m_engine.get());
    drawer.init();
    ASSERT_NE(drawer.getProgram(), nullptr);
    drawer.m_blurRadius = 0.f;
    // Four-component positions covering the target.
    drawer.getRenderObject()->setAttributeArray(
        "attPosition", std::vector<VRC::Vec4>{VRC::Vec4(-1, -1, 0, 1), VRC::Vec4(1, -1, 0, 1), VRC::Vec4(1, 1, 0, 1),
                                              VRC::Vec4(-1, 1, 0, 1)});
    drawer.setVertexIndex({0, 1, 2, 0, 2, 3});
    drawer.setTexture(texture.get());
    drawer.setRenderTarget(target.get());
    drawer.setViewport(VRC::Viewport(0, 0, W, H));
    drawer.draw();
    m_engine->render();
    const auto out = read(target.get());
    std::vector<unsigned char> expected(src.size(), 0);
    for (unsigned i = 0; i < W * H; ++i) expected[i * 4 + 3] = src[i * 4 + 3];
    expectImage(out, expected, W, H, 1, "blur_radius0");

    // A larger radius mixes neighbours: a single opaque texel spreads out.
    std::vector<unsigned char> dot(W * H * 4, 0);
    dot[(4 * W + 4) * 4 + 3] = 255;
    auto dotTexture = upload(dot, W, H);
    drawer.setTexture(dotTexture.get());
    drawer.m_blurRadius = 1.f;
    drawer.m_resolution = VRC::Vec2(1.f / W, 1.f / H);
    drawer.draw();
    m_engine->render();
    const auto blurred = read(target.get());
    EXPECT_LT(blurred[(4 * W + 4) * 4 + 3], 255);
}

}  // namespace
