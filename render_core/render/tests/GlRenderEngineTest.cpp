// The render engine end to end on a real context: factory choice, the push /
// render cycle, clears once per frame, dynamic uniforms, blend presets and
// depth-only clears as tables of rendered pixels, multisampling, several
// colour attachments, sampler modes per GL texture, and a fence between two
// threads of one share group.
#include <GLES3/gl3.h>

#include <cmath>
#include <memory>
#include <thread>
#include <vector>

#include "platform/gl/GLContext.h"
#include "platform/gl/testing/ImageCompare.h"
#include "render_core/core/Command.h"
#include "render_core/core/CommandQueue.h"
#include "render_core/core/ProgramManager.h"
#include "render_core/core/RenderDevice.h"
#include "render_core/core/ShaderUniform.h"
#include "render_core/core/Vec2.h"
#include "render_core/core/Vec3.h"
#include "render_core/render/RenderFactory.h"
#include "render_core/render/gles20/RenderEngineGLES20.h"
#include "render_core/render/gles30/RenderDeviceGLES30.h"
#include "render_core/render/gles30/RenderEngineGLES30.h"
#include "render_core/render/internal/GLFrameBufferCommon.h"
#include "render_core/render/tests/GlTestSupport.h"

namespace {

using namespace VRC;

const char* kVertex =
    "attribute vec3 attPosition;\n"
    "attribute vec2 attUV;\n"
    "varying vec2 vUV;\n"
    "uniform float uDepth;\n"
    "void main() { vUV = attUV; gl_Position = vec4(attPosition.xy, uDepth, 1.0); }\n";
const char* kColor =
    "precision mediump float;\n"
    "uniform vec4 uColor;\n"
    "void main() { gl_FragColor = uColor; }\n";
const char* kSample =
    "precision mediump float;\n"
    "varying vec2 vUV;\n"
    "uniform sampler2D uTex;\n"
    "void main() { gl_FragColor = texture2D(uTex, vUV); }\n";

constexpr unsigned kSize = 8;

class GlEngine : public rc_test::GlVersionTest {
protected:
    void SetUp() override {
        rc_test::GlVersionTest::SetUp();
        if (IsSkipped()) return;
        m_engine = RenderFactory::getInstance()->createRenderEngine(es3() ? ER_GLES30 : ER_GLES20,
                                                                    false);
        ASSERT_TRUE(m_engine);
        ASSERT_TRUE(m_engine->init(true));
        m_colorProgram = m_engine->getProgramManager()->createProgram("color", kVertex, kColor);
        m_sampleProgram = m_engine->getProgramManager()->createProgram("sample", kVertex, kSample);
        m_quad = quad(-1, -1, 1, 1);
        device()->prepare();
    }
    void TearDown() override {
        m_quad.reset();
        m_colorProgram.reset();
        m_sampleProgram.reset();
        m_engine.reset();
        rc_test::GlVersionTest::TearDown();
    }

    RenderDevice* device() const { return m_engine->getRenderDevice(); }

    SharePtr<VertexIndexSource> quad(float x0, float y0, float x1, float y1) {
        return m_engine->getVertexIndexSourceManager()->createVertexIndexSource(
            {Vec3(x0, y0, 0), Vec3(x1, y0, 0), Vec3(x1, y1, 0), Vec3(x0, y1, 0)}, {0, 1, 2, 0, 2, 3},
            {Vec2(0, 0), Vec2(1, 0), Vec2(1, 1), Vec2(0, 1)}, {}, {});
    }

    SharePtr<Texture> texture(unsigned w = kSize, unsigned h = kSize) {
        return SharePtr<Texture>(m_engine->getTextureManager()->createTexture(
            "", TT_2D, w, h, 0, PF_RGBA8, nullptr, false));
    }

    SharePtr<RenderPipelineSingleAtt> pipeline(Texture* t, const Color& clear) {
        SharePtr<RenderPipelineSingleAtt> p(new RenderPipelineSingleAtt());
        SharePtr<RenderTarget> target(m_engine->createTextureTarget("", t, false, clear));
        target->m_clearColor = clear;
        p->m_colorTarget = target;
        p->m_viewport = Viewport(0, 0, t->getWidth(), t->getHeight());
        return p;
    }

    SharePtr<RenderState> colorState(const Color& c) {
        SharePtr<RenderState> s(new RenderState("color"));
        s->m_program = m_colorProgram;
        s->addUniform(ShaderUniform::create("uColor", c));
        s->addUniform(ShaderUniform::create("uDepth", 0.0f));
        return s;
    }

    void push(RenderState* state, RenderPipeline* p, VertexIndexSource* source = nullptr) {
        RenderCommand command(state, source ? source : m_quad.get(), p);
        m_engine->pushCommand(&command, RenderCommandQueue::RT_OPAQUE);
    }

    std::vector<unsigned char> read(Texture* t) {
        std::vector<unsigned char> out(t->getWidth() * t->getHeight() * 4);
        device()->readPixels(Viewport(0, 0, t->getWidth(), t->getHeight()), PF_RGBA8, out.data(),
                             t);
        return out;
    }

    std::unique_ptr<RenderEngine> m_engine;
    SharePtr<Program> m_colorProgram;
    SharePtr<Program> m_sampleProgram;
    SharePtr<VertexIndexSource> m_quad;
};

int px(const std::vector<unsigned char>& image, unsigned x, unsigned y, int c,
       unsigned w = kSize) {
    return image[(y * w + x) * 4 + c];
}

TEST_P(GlEngine, AutoFactoryFollowsTheContextApi) {
    auto autoEngine = RenderFactory::getInstance()->createRenderEngine(ER_AUTO, false);
    ASSERT_TRUE(autoEngine);
    if (es3()) {
        EXPECT_NE(dynamic_cast<RenderEngineGLES30*>(autoEngine.get()), nullptr);
        EXPECT_EQ(RenderDevice::getVersion(), 300);
    } else {
        EXPECT_NE(dynamic_cast<RenderEngineGLES20*>(autoEngine.get()), nullptr);
        EXPECT_EQ(RenderDevice::getVersion(), 200);
    }
    EXPECT_EQ(RenderFactory::getInstance()->createRenderEngine(static_cast<RenderApi>(7), false),
              nullptr);
    // Without a current context AUTO falls back to GLES 2.
    platform::GLContext* ctx = platform::GLContext::current();
    platform::GLContext::setCurrent(nullptr);
    EXPECT_EQ(RenderDevice::getVersion(), 0);
    auto none = RenderFactory::getInstance()->createRenderEngine(ER_AUTO, false);
    EXPECT_NE(dynamic_cast<RenderEngineGLES20*>(none.get()), nullptr);
    platform::GLContext::setCurrent(ctx);
    RenderEngine* system = RenderFactory::getInstance()->getSystemRenderEngine();
    EXPECT_EQ(system, RenderFactory::getInstance()->getSystemRenderEngine());
    EXPECT_NE(dynamic_cast<RenderEngineGLES20*>(system), nullptr);
    RenderFactory::getInstance()->destroy();
}

TEST_P(GlEngine, TargetsAreClearedOncePerFrame) {
    SharePtr<Texture> t = texture();
    auto p = pipeline(t.get(), Color(0.0f, 0.0f, 0.0f, 0.0f));
    SharePtr<RenderState> add = colorState(Color(0.25f, 0.0f, 0.0f, 0.25f));
    add->m_graphicsState.setBlendType(BT_ADDTIVE);
    push(add.get(), p.get());
    push(add.get(), p.get());
    m_engine->render();
    EXPECT_NEAR(px(read(t.get()), 3, 3, 0), 128, 1);  // two draws, one clear

    // A render with nothing pushed executes nothing.
    m_engine->render();
    EXPECT_NEAR(px(read(t.get()), 3, 3, 0), 128, 1);

    device()->prepare();
    push(add.get(), p.get());
    m_engine->render();
    EXPECT_NEAR(px(read(t.get()), 3, 3, 0), 64, 1);  // the next frame clears again
}

// A command whose program does not build draws nothing: neither with the
// program the previous command left bound nor at all.  Its target is still
// bound and cleared, so a later command of the pass lands where it should.
TEST_P(GlEngine, ACommandWithAFailedProgramLeavesItsTargetUntouched) {
    // A good pass leaves the colour program bound, drawing red.
    SharePtr<Texture> other = texture();
    auto first = pipeline(other.get(), Color(0.0f, 0.0f, 0.0f, 1.0f));
    SharePtr<RenderState> red = colorState(Color(1.0f, 0.0f, 0.0f, 1.0f));
    push(red.get(), first.get());

    rc_test::LogCounter log(es3() ? "invalid fragment shader" : "vertexShader or vertexShader is invalid");
    SharePtr<Program> broken =
        m_engine->getProgramManager()->createProgram("broken", kVertex, "void main() { gl_FragColor = nope; }");
    SharePtr<RenderState> failed(new RenderState("broken"));
    failed->m_program = broken;
    failed->addUniform(ShaderUniform::create("uColor", Color(0.0f, 1.0f, 0.0f, 1.0f)));
    failed->addUniform(ShaderUniform::create("uDepth", 0.0f));
    SharePtr<Texture> t = texture();
    auto p = pipeline(t.get(), Color(0.0f, 0.0f, 0.0f, 1.0f));
    push(failed.get(), p.get());
    m_engine->render();
    ASSERT_EQ(px(read(other.get()), 3, 3, 0), 255);
    const std::vector<unsigned char> after = read(t.get());
    for (unsigned y = 0; y < kSize; ++y)
        for (unsigned x = 0; x < kSize; ++x)
            for (int c = 0; c < 3; ++c) EXPECT_EQ(px(after, x, y, c), 0) << x << "," << y << " channel " << c;

    // Later frames neither build it again nor draw with it; the pass goes on
    // and a good command after the failed one draws into the same target.
    SharePtr<RenderState> blue = colorState(Color(0.0f, 0.0f, 1.0f, 1.0f));
    SharePtr<VertexIndexSource> corner = quad(-1, -1, 0, 0);
    push(red.get(), first.get());
    push(failed.get(), p.get());
    push(blue.get(), nullptr, corner.get());
    m_engine->render();
    const std::vector<unsigned char> last = read(t.get());
    EXPECT_EQ(px(last, 1, 1, 2), 255);
    EXPECT_EQ(px(last, 1, 1, 0), 0);
    EXPECT_EQ(px(last, 6, 6, 0), 0);
    EXPECT_EQ(px(last, 6, 6, 2), 0);
    EXPECT_EQ(log.count(), 1);
}

TEST_P(GlEngine, DynamicUniformsKeepTheirValueAtPush) {
    SharePtr<Texture> a = texture(), b = texture(), c = texture();
    auto pa = pipeline(a.get(), Color(0.0f, 0.0f, 0.0f, 1.0f));
    auto pb = pipeline(b.get(), Color(0.0f, 0.0f, 0.0f, 1.0f));
    auto pc = pipeline(c.get(), Color(0.0f, 0.0f, 0.0f, 1.0f));
    SharePtr<RenderState> state = colorState(Color(1.0f, 0.0f, 0.0f, 1.0f));
    ShaderUniform* color = state->getShaderUniform("uColor");
    color->m_dynamic = true;
    push(state.get(), pa.get());
    color->setData(Color(0.0f, 1.0f, 0.0f, 1.0f));
    push(state.get(), pb.get());
    color->m_dynamic = false;
    color->setData(Color(0.0f, 0.0f, 1.0f, 1.0f));
    push(state.get(), pc.get());
    m_engine->render();
    EXPECT_EQ(px(read(a.get()), 1, 1, 0), 255);
    EXPECT_EQ(px(read(b.get()), 1, 1, 1), 255);
    EXPECT_EQ(px(read(c.get()), 1, 1, 2), 255);
}

TEST_P(GlEngine, ExecutedCommandsArePooledHoldingNothing) {
    SharePtr<Texture> a = texture(), b = texture();
    auto pa = pipeline(a.get(), Color(0.0f, 0.0f, 0.0f, 1.0f));
    auto pb = pipeline(b.get(), Color(0.0f, 0.0f, 0.0f, 1.0f));
    SharePtr<RenderState> state = colorState(Color(1.0f, 0.0f, 0.0f, 1.0f));
    ShaderUniform* color = state->getShaderUniform("uColor");
    const int64_t stateRefs = state->getRefCount(), pipelineRefs = pa->getRefCount(),
                  quadRefs = m_quad->getRefCount();
    CommandQueueOpaque queue(device());
    const auto pushTo = [&](RenderState* s, RenderPipeline* p) {
        RenderCommand command(s, m_quad.get(), p);
        return queue.pushCommand(&command);
    };

    color->m_dynamic = true;
    ASSERT_TRUE(pushTo(state.get(), pa.get()));
    EXPECT_EQ(queue.size(), 1u);
    EXPECT_EQ(queue.pooledCount(), 0u);
    queue.render();
    EXPECT_EQ(queue.size(), 0u);
    EXPECT_EQ(queue.pooledCount(), 1u);
    // The pooled copy keeps nothing alive.
    EXPECT_EQ(state->getRefCount(), stateRefs);
    EXPECT_EQ(pa->getRefCount(), pipelineRefs);
    EXPECT_EQ(m_quad->getRefCount(), quadRefs);

    // The reused copy takes no snapshot over from its last use: a non-dynamic
    // colour is read from the state at execution.
    color->m_dynamic = false;
    color->setData(Color(0.0f, 0.0f, 1.0f, 1.0f));
    ASSERT_TRUE(pushTo(state.get(), pb.get()));
    EXPECT_EQ(queue.pooledCount(), 0u) << "the pooled copy was taken";
    queue.render();
    EXPECT_EQ(queue.pooledCount(), 1u);
    EXPECT_EQ(px(read(a.get()), 1, 1, 0), 255);
    const std::vector<unsigned char> blue = read(b.get());
    EXPECT_EQ(px(blue, 1, 1, 0), 0);
    EXPECT_EQ(px(blue, 1, 1, 2), 255);

    // A refused push returns its copy to the pool, holding nothing.
    SharePtr<RenderState> noProgram(new RenderState());
    {
        rc_test::LogCounter log("renderstate is invalid");
        EXPECT_FALSE(pushTo(noProgram.get(), pa.get()));
    }
    EXPECT_EQ(queue.size(), 0u);
    EXPECT_EQ(queue.pooledCount(), 1u);
    EXPECT_EQ(noProgram->getRefCount(), 1);

    // A burst keeps at most the cap.
    for (size_t i = 0; i < CommandQueue::kMaxPooled + 10; ++i) ASSERT_TRUE(pushTo(state.get(), pa.get()));
    queue.render();
    EXPECT_EQ(queue.pooledCount(), CommandQueue::kMaxPooled);
    EXPECT_EQ(state->getRefCount(), stateRefs);
    CALV_EXPECT_NO_GL_ERROR();
}

TEST_P(GlEngine, InvalidCommandsAreNotQueued) {
    SharePtr<Texture> t = texture();
    auto p = pipeline(t.get(), Color());
    SharePtr<RenderState> noProgram(new RenderState());
    {
        rc_test::LogCounter log("renderstate is invalid");
        push(noProgram.get(), p.get());
        EXPECT_EQ(log.count(), 1);
    }
    SharePtr<RenderState> state = colorState(Color());
    {
        rc_test::LogCounter log("renderobject is invalid");
        RenderCommand noGeometry(state.get(), static_cast<VertexIndexSource*>(nullptr), p.get());
        m_engine->pushCommand(&noGeometry, RenderCommandQueue::RT_OPAQUE);
        EXPECT_EQ(log.count(), 1);
    }
    EXPECT_EQ(m_engine->queuedCommandCount(), 0u);
    m_engine->render();
    EXPECT_TRUE(m_engine->isRendered());
    RenderCommand valid(state.get(), m_quad.get(), p.get());
    m_engine->pushCommand(&valid, static_cast<RenderCommandQueue::RenderType>(5));
    EXPECT_TRUE(m_engine->isRendered());
    EXPECT_EQ(m_engine->queuedCommandCount(), 0u);
}

struct BlendCase {
    const char* name;
    void (*setup)(GraphicsState&);
    float expected[4];
};

// dst = (0.5, 0.25, 0.75, 0.5), src = (0.25, 0.5, 0.5, 0.5)
const BlendCase kBlendCases[] = {
    {"none", [](GraphicsState&) {}, {0.25f, 0.5f, 0.5f, 0.5f}},
    {"alpha", [](GraphicsState& g) { g.setBlendType(BT_TRANSPARENT_ALPHA); },
     {0.375f, 0.375f, 0.625f, 0.5f}},
    {"colour", [](GraphicsState& g) { g.setBlendType(BT_TRANSPARENT_COLOUR); },
     {0.25f * 0.25f + 0.5f * 0.75f, 0.5f * 0.5f + 0.25f * 0.5f, 0.5f * 0.5f + 0.75f * 0.5f, 0.5f}},
    {"modulate", [](GraphicsState& g) { g.setBlendType(BT_MODULATE); },
     {0.125f, 0.125f, 0.375f, 0.25f}},
    {"additive", [](GraphicsState& g) { g.setBlendType(BT_ADDTIVE); },
     {0.75f, 0.75f, 1.0f, 1.0f}},
    {"replace", [](GraphicsState& g) { g.setBlendType(BT_REPLACE); }, {0.25f, 0.5f, 0.5f, 0.5f}},
    // Colour passes through, but the alpha factors keep the destination alpha:
    // blending must stay on.
    {"separate alpha", [](GraphicsState& g) { g.setBlendSeparate(BF_ONE, BF_ZERO, BF_ZERO, BF_ONE); },
     {0.25f, 0.5f, 0.5f, 0.5f}},
    {"reverse subtract",
     [](GraphicsState& g) {
         g.setBlendType(BT_ADDTIVE);
         g.m_blendEquation = BE_FUNC_REVERSE_SUBTRACT;
     },
     {0.25f, 0.0f, 0.25f, 0.0f}},
};

TEST_P(GlEngine, BlendPresetsAsRenderedPixels) {
    const Color dst(0.5f, 0.25f, 0.75f, 0.5f);
    for (const BlendCase& bc : kBlendCases) {
        SCOPED_TRACE(bc.name);
        SharePtr<Texture> t = texture(2, 2);
        auto p = pipeline(t.get(), dst);
        SharePtr<RenderState> s = colorState(Color(0.25f, 0.5f, 0.5f, 0.5f));
        bc.setup(s->m_graphicsState);
        device()->prepare();
        push(s.get(), p.get());
        m_engine->render();
        auto image = read(t.get());
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(image[c], std::lround(bc.expected[c] * 255.0f), 2) << "channel " << c;
    }
    // A change of only the alpha factors after the same colour set-up reaches GL.
    SharePtr<Texture> t = texture(2, 2);
    auto p = pipeline(t.get(), dst);
    SharePtr<RenderState> first = colorState(Color(0.25f, 0.5f, 0.5f, 0.5f));
    first->m_graphicsState.setBlendSeparate(BF_ONE, BF_ONE, BF_ONE, BF_ONE);
    SharePtr<RenderState> second = colorState(Color(0.25f, 0.5f, 0.5f, 0.5f));
    second->m_graphicsState.setBlendSeparate(BF_ONE, BF_ONE, BF_ZERO, BF_ZERO);
    device()->prepare();
    push(first.get(), p.get());
    push(second.get(), p.get());
    m_engine->render();
    EXPECT_EQ(read(t.get())[3], 0);  // the second draw's alpha factors zeroed alpha
}

TEST_P(GlEngine, DepthOnlyClearsAsRenderedPixels) {
    SharePtr<Texture> t = texture();
    auto p = pipeline(t.get(), Color(0.0f, 0.0f, 0.0f, 0.0f));
    p->m_colorTarget->m_clearMask = 1;  // the colour target never clears depth
    TargetSetting setting;
    setting.width = kSize;
    setting.height = kSize;
    setting.depthFormat = DEPTH_24_STENCIL_8;
    auto near = colorState(Color(1.0f, 0.0f, 0.0f, 1.0f));
    auto far = colorState(Color(0.0f, 1.0f, 0.0f, 1.0f));
    for (auto* s : {near.get(), far.get()}) {
        s->m_graphicsState.m_depthTest = true;
        s->m_graphicsState.m_depthWrite = true;
        s->m_graphicsState.m_depthFunc = DF_LESS;
    }
    far->getShaderUniform("uDepth")->setData(0.5f);

    struct Frame {
        bool fetchDepth;
        bool drawNear;
        int expectRed, expectGreen;
    };
    const Frame frames[] = {
        {true, true, 255, 0},   // near after a depth clear: drawn; far then fails
        {true, false, 0, 255},  // a new depth clear lets far through
        {false, false, 0, 0},   // no depth clear: far fails against the last frame's depth
    };
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        device()->prepare();
        if (frames[i].fetchDepth || i == 0) {
            RenderTarget* depth = m_engine->fetchDepthStencilTargetFromPool(setting);
            ASSERT_NE(depth, nullptr);
            p->m_depthStencilTarget = depth;
            if (!frames[i].fetchDepth) m_engine->render();
        }
        ASSERT_TRUE(m_engine->applyRenderPipeline(p.get()));
        if (frames[i].drawNear) push(near.get(), p.get());
        push(far.get(), p.get());
        m_engine->render();
        auto image = read(t.get());
        EXPECT_EQ(px(image, 4, 4, 0), frames[i].expectRed);
        EXPECT_EQ(px(image, 4, 4, 1), frames[i].expectGreen);
    }
    // The pool hands out the same target for the same request.
    EXPECT_EQ(m_engine->fetchDepthStencilTargetFromPool(setting),
              m_engine->fetchDepthStencilTargetFromPool(setting));
    m_engine->render();
    m_engine->clearDepthStencilTargetPoll();
}

TEST_P(GlEngine, MultisampledPipelineResolvesAndKeepsEarlierDraws) {
    SharePtr<Texture> a = texture(16, 16), b = texture(16, 16);
    auto pa = pipeline(a.get(), Color(0.0f, 0.0f, 0.0f, 1.0f));
    auto pb = pipeline(b.get(), Color(0.0f, 0.0f, 0.0f, 1.0f));
    pa->m_multisample = true;
    pb->m_multisample = true;
    // A triangle whose diagonal edge crosses pixels.
    SharePtr<VertexIndexSource> tri = m_engine->getVertexIndexSourceManager()->createVertexIndexSource(
        {Vec3(-1, -1, 0), Vec3(1, -1, 0), Vec3(-1, 1, 0)}, {0, 1, 2}, {}, {}, {});
    SharePtr<VertexIndexSource> corner = quad(0.5f, 0.5f, 1.0f, 1.0f);
    auto white = colorState(Color(1.0f, 1.0f, 1.0f, 1.0f));
    push(white.get(), pa.get(), tri.get());
    push(white.get(), pb.get(), tri.get());
    push(white.get(), pa.get(), corner.get());  // back to a: its first draw must survive
    m_engine->render();
    m_engine->reset(false);
    auto image = read(a.get());
    int partial = 0;
    for (unsigned y = 0; y < 16; ++y)
        for (unsigned x = 0; x < 16; ++x) {
            const int v = px(image, x, y, 0, 16);
            if (v > 0 && v < 255) ++partial;
        }
    EXPECT_GT(partial, 8);                        // edge pixels hold mixed samples
    EXPECT_EQ(px(image, 1, 1, 0, 16), 255);       // the triangle
    EXPECT_EQ(px(image, 14, 14, 0, 16), 255);     // the corner drawn after switching back
    EXPECT_EQ(px(read(b.get()), 14, 14, 0, 16), 0);
    if (HasFailure()) {
        platform::testing::writePng(platform::testing::testOutputDir() + "/msaa_actual.png",
                                    image.data(), 16, 16, true);
    }
    // A target nobody holds any more hands its multisample buffer on.
    const size_t cached = device()->getFramebufferCacheSize();
    pb.reset();
    b.reset();
    SharePtr<Texture> c = texture(16, 16);
    auto pc = pipeline(c.get(), Color(0.0f, 0.0f, 0.0f, 1.0f));
    pc->m_multisample = true;
    device()->prepare();
    push(white.get(), pc.get(), corner.get());
    m_engine->render();
    m_engine->reset(false);
    EXPECT_EQ(device()->getFramebufferCacheSize(), cached);
    auto imageC = read(c.get());
    EXPECT_EQ(px(imageC, 14, 14, 0, 16), 255);
    EXPECT_EQ(px(imageC, 1, 1, 0, 16), 0);  // none of b's triangle
}

TEST_P(GlEngine, SamplerModesFollowTheGlTexture) {
    SharePtr<Texture> src = texture(2, 2);
    SharePtr<Texture> dst = texture(2, 2);
    auto p = pipeline(dst.get(), Color());
    SharePtr<TextureState> nearest(TextureState::create(src.get(), "uTex"));
    nearest->setFilterMode(FM_NEAREST, FM_NEAREST, FM_NEAREST);
    SharePtr<TextureState> linear(TextureState::create(src.get(), "uTex"));
    auto stateWith = [&](TextureState* binding) {
        SharePtr<RenderState> s(new RenderState());
        s->m_program = m_sampleProgram;
        s->addUniform(binding);
        s->addUniform(ShaderUniform::create("uDepth", 0.0f));
        return s;
    };
    auto sn = stateWith(nearest.get());
    auto sl = stateWith(linear.get());
    auto filterOf = [&]() {
        GLint v = 0;
        glBindTexture(GL_TEXTURE_2D, src->getTextureId());
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &v);
        glBindTexture(GL_TEXTURE_2D, 0);
        return v;
    };
    push(sn.get(), p.get());
    m_engine->render();
    EXPECT_EQ(filterOf(), GL_NEAREST);
    push(sl.get(), p.get());
    m_engine->render();
    EXPECT_EQ(filterOf(), GL_LINEAR);
    push(sn.get(), p.get());  // the shared texture must get NEAREST back
    m_engine->render();
    EXPECT_EQ(filterOf(), GL_NEAREST);
}

TEST_P(GlEngine, RenderTargetsGetTheFormatsAskedFor) {
    TargetSetting setting;
    setting.width = 4;
    setting.height = 4;
    SharePtr<RenderTarget> color(m_engine->createRenderTarget("c", setting));
    auto* rb = static_cast<GLRenderBufferTargetCommon*>(color.get());
    EXPECT_EQ(rb->getStorageKind(), BUFFER_COLOR);
    EXPECT_EQ(rb->getGLFormat(), static_cast<unsigned>(GL_RGBA8));
    EXPECT_FALSE(rb->setDepthFormat(DEPTH_16));  // already a colour buffer
    setting.depthFormat = DEPTH_24_STENCIL_8;
    SharePtr<RenderTarget> depth(m_engine->createDepthStencilTarget("d", setting));
    auto* db = static_cast<GLRenderBufferTargetCommon*>(depth.get());
    EXPECT_EQ(db->getStorageKind(), BUFFER_DEPTH_STENCIL);
    GLint internal = 0;
    glBindRenderbuffer(GL_RENDERBUFFER, db->getBuffer());
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_INTERNAL_FORMAT, &internal);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    EXPECT_EQ(internal, GL_DEPTH24_STENCIL8);
    EXPECT_FALSE(db->setColorFormat(PF_RGBA8));
    EXPECT_FALSE(db->setRange(0, 4));
    // A registered name is returned as it is.
    m_engine->addRenderTarget(color.get());
    EXPECT_EQ(m_engine->createRenderTarget("c", setting), color.get());
    m_engine->removeRenderTarget("c");
}

INSTANTIATE_TEST_SUITE_P(GlEngine, GlEngine, ::testing::Values(20, 30), rc_test::versionName);

class GlEngine30 : public GlEngine {};

TEST_P(GlEngine30, ColourTargetsInSlotsZeroAndTwoBothReceiveDraws) {
    const char* vs =
        "#version 300 es\nin vec3 attPosition;\n"
        "void main() { gl_Position = vec4(attPosition, 1.0); }\n";
    const char* fs =
        "#version 300 es\nprecision mediump float;\n"
        "layout(location = 0) out vec4 outA;\nlayout(location = 1) out vec4 outB;\n"
        "void main() { outA = vec4(1.0, 0.0, 0.0, 1.0); outB = vec4(0.0, 0.0, 1.0, 1.0); }\n";
    SharePtr<Program> mrt = m_engine->getProgramManager()->createProgram("mrt", vs, fs);
    SharePtr<Texture> a = texture(), b = texture();
    SharePtr<RenderPipelineMultiAtt> p(new RenderPipelineMultiAtt());
    SharePtr<RenderTarget> ta(m_engine->createTextureTarget("", a.get(), false, Color()));
    SharePtr<RenderTarget> tb(m_engine->createTextureTarget("", b.get(), false, Color()));
    p->m_renderPass.m_colorTargets = {ta, nullptr, tb};
    p->m_viewport = Viewport(0, 0, kSize, kSize);
    EXPECT_EQ(p->getTexture(RenderPipeline::ATTACHMENT_COLOR2), b.get());
    EXPECT_EQ(p->getTexture(RenderPipeline::ATTACHMENT_COLOR3), nullptr);
    SharePtr<RenderState> s(new RenderState());
    s->m_program = mrt;
    push(s.get(), p.get());
    m_engine->render();
    EXPECT_EQ(px(read(a.get()), 2, 2, 0), 255);
    EXPECT_EQ(px(read(b.get()), 2, 2, 2), 255);
    GLint drawBuffer1 = 0;
    m_engine->applyRenderPipeline(p.get());
    glGetIntegerv(GL_DRAW_BUFFER1, &drawBuffer1);
    EXPECT_EQ(drawBuffer1, GL_COLOR_ATTACHMENT1);
}

TEST_P(GlEngine30, FenceOrdersAProducerThreadBeforeTheConsumer) {
    auto* gl3 = static_cast<RenderDeviceGLES30*>(device());
    SharePtr<Texture> shared = texture();
    ASSERT_TRUE(gl3->createSharedContext());
    EXPECT_TRUE(gl3->createSharedContext());  // same environment: same shared context
    std::shared_ptr<Fence> fence(gl3->createFence("frame"));
    const unsigned name = shared->getTextureId();
    std::thread producer([&] {
        ASSERT_TRUE(gl3->makeShareContextCurrent());
        GLuint fbo = 0;
        glGenFramebuffers(1, &fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, name, 0);
        glClearColor(0.0f, 1.0f, 1.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &fbo);
        fence->adhere();
        EXPECT_TRUE(gl3->doneShareContextCurrent());
    });
    fence->wait();  // blocks until the producer has adhered
    SharePtr<Texture> out = texture();
    auto p = pipeline(out.get(), Color());
    SharePtr<RenderState> s(new RenderState());
    s->m_program = m_sampleProgram;
    s->addUniform(TextureState::create(shared.get(), "uTex"));
    s->addUniform(ShaderUniform::create("uDepth", 0.0f));
    push(s.get(), p.get());
    m_engine->render();
    auto image = read(out.get());
    EXPECT_EQ(px(image, 3, 3, 0), 0);
    EXPECT_EQ(px(image, 3, 3, 1), 255);
    EXPECT_EQ(px(image, 3, 3, 2), 255);
    producer.join();
    EXPECT_TRUE(fence->isDone());
    std::shared_ptr<Fence> second(gl3->createFence(""));
    std::thread late([&] {
        gl3->makeShareContextCurrent();
        second->adhere();
        gl3->doneShareContextCurrent();
    });
    second->clientWait();  // waits for the adhere, then for the GPU
    late.join();
    EXPECT_TRUE(second->isDone());
    fence.reset();
    second.reset();
    gl3->releaseShareContext();
}

TEST_P(GlEngine30, CopyTextureScalesAndClears) {
    auto* gl3 = static_cast<RenderDeviceGLES30*>(device());
    SharePtr<Texture> src = texture(2, 2), dst = texture(4, 4);
    auto p = pipeline(src.get(), Color(1.0f, 0.0f, 0.0f, 1.0f));
    SharePtr<RenderState> none = colorState(Color(1.0f, 0.0f, 0.0f, 1.0f));
    push(none.get(), p.get());
    m_engine->render();
    gl3->copyTexture(src.get(), dst.get(), Viewport(), Viewport(), GL_NEAREST, true,
                     Color(0.0f, 0.0f, 1.0f, 1.0f));
    auto image = read(dst.get());
    EXPECT_EQ(px(image, 3, 3, 0, 4), 255);
    EXPECT_EQ(px(image, 3, 3, 2, 4), 0);
}

INSTANTIATE_TEST_SUITE_P(GlEngine30, GlEngine30, ::testing::Values(30), rc_test::versionName);

}  // namespace
