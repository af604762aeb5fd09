// Passes of beauty filters share the engine's program manager by name: two
// filters (two packages) whose "smooth" pass has different shader text each
// draw with their own program.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "effect/Features/Base/VQEImageProcessFilter.h"
#include "effect/Features/Base/VQEImageProcessFilterV2.h"
#include "effect/effect_framework/protocol/PassThroughShader.h"
#include "effect/effect_framework/protocol/tests/GlChainTestSupport.h"
#include "render_core/core/CBundle.h"
#include "render_core/core/Command.h"
#include "render_core/core/RenderEngine.h"
#include "render_core/core/Texture.h"
#include "render_core/core/VertexIndexSource.h"

namespace {

// One full-frame pass named "smooth" that paints one colour.
class ColourPass : public VQE::VQEImageProcessFilterV2 {
public:
    explicit ColourPass(const char* colour)
        : m_fragment(std::string("precision mediump float;\nvarying vec2 textureCoordinate;\n"
                                 "void main() { gl_FragColor = vec4(") +
                     colour + "); }\n") {}
    void initialize() override {
        if (m_pass || !m_renderEngine) return;
        if (VRC::VertexIndexSourceManager* sources = m_renderEngine->getVertexIndexSourceManager())
            m_quad = sources->createVertexIndexSource(VQE::VQEImageProcessFilter::vertexList(),
                                                      VQE::VQEImageProcessFilter::indexList(),
                                                      VQE::VQEImageProcessFilter::uvList(), {}, {});
        m_pass = createRenderCmd(VRC::Viewport(0, 0, m_viewport.m_width, m_viewport.m_height), "smooth", m_target,
                                 m_quad.get(), VQE::kPassThroughVertexShader, m_fragment);
    }
    bool draw(VRC::CBundle&) override {
        if (!m_pass) return false;
        m_renderEngine->pushCommand(m_pass.get(), VRC::RenderCommandQueue::RT_OPAQUE);
        m_renderEngine->render();
        return true;
    }
    VRC::Texture* target() const { return m_target.get(); }

private:
    std::string m_fragment;
    VRC::SharePtr<VRC::VertexIndexSource> m_quad;
    VRC::SharePtr<VRC::Texture> m_target;
    VRC::SharePtr<VRC::RenderCommand> m_pass;
};

class GlBeautyProgramNames : public chain_test::GlEngineTest {};

TEST_F(GlBeautyProgramNames, TwoSmoothPassesWithDifferentTextDrawTheirOwn) {
    constexpr unsigned W = 8, H = 4;
    const std::vector<unsigned char> frame(W * H * 4, 128);
    VRC::SharePtr<VRC::Texture> input = upload(frame, W, H, "program_names_input");
    ColourPass red("1.0, 0.0, 0.0, 1.0");
    ColourPass green("0.0, 1.0, 0.0, 1.0");
    for (ColourPass* pass : {&red, &green}) {
        prepare(*pass, "smooth_package", W, H);
        pass->setInputTexture(input.get(), 0);
        VRC::CBundle bundle;
        pass->processNewFrame(bundle, 0);
        ASSERT_NE(pass->target(), nullptr);
    }
    const std::vector<unsigned char> r = read(red.target());
    const std::vector<unsigned char> g = read(green.target());
    for (unsigned i = 0; i < W * H; ++i) {
        EXPECT_EQ(r[4 * i + 0], 255) << i;
        EXPECT_EQ(r[4 * i + 1], 0) << i;
        EXPECT_EQ(g[4 * i + 0], 0) << i;
        EXPECT_EQ(g[4 * i + 1], 255) << i;
    }
    CALV_EXPECT_NO_GL_ERROR();
}

}  // namespace
