// General effects: multi-pass draws through the renderer's off-screen
// pipelines on a real GLES 3 context, lazy and screen-relative pipelines,
// auto-bound uniforms, the bookkeeping of techniques and passes, and the
// renderer's box reaching the entity's bounding box.
#include <gtest/gtest.h>

#include "curve_engine/src/foundation2D/Entity2D.h"
#include "curve_engine/src/foundation2D/component/BoundingBox2D.h"
#include "curve_engine/src/foundation2D/component/GeneralEffectRenderer.h"
#include "curve_engine/src/foundation2D/component/GeneralEffectSystem.h"
#include "curve_engine/tests/GlCurveTestFixture.h"
#include "render_core/core/ProgramManager.h"
#include "render_core/core/RenderState.h"
#include "render_core/core/RenderTarget.h"
#include "render_core/core/TextureState.h"

using namespace CurveEngine;

namespace {

const char* const kClipVertex =
    "attribute vec2 attPosition;\n"
    "varying vec2 uv;\n"
    "void main() { uv = attPosition * 0.5 + 0.5; gl_Position = vec4(attPosition, 0.0, 1.0); }\n";
const char* const kColourFragment =
    "precision highp float;\n"
    "uniform vec4 uColor;\n"
    "void main() { gl_FragColor = uColor; }\n";
const char* const kSampleFragment =
    "precision highp float;\n"
    "uniform sampler2D srcTex;\n"
    "varying vec2 uv;\n"
    "void main() { gl_FragColor = texture2D(srcTex, uv); }\n";

// A quad over the whole target, in clip space.
void fullScreen(GeneralEffectDraw* draw, const char* fragment) {
    draw->getAttr()->setAttributeArray("attPosition", {VRC::Vec2(-1, -1), VRC::Vec2(1, -1), VRC::Vec2(1, 1),
                                                       VRC::Vec2(-1, 1)}, 1);
    draw->getAttr()->setIndexArray(std::vector<unsigned short>{0, 1, 2, 0, 2, 3}, 1);
    draw->getPass()->setShaderSource(kClipVertex, fragment);
}

constexpr int kFilterLinear = 2, kWrapClamp = 1;

class GlGeneralEffect : public curve_test::GlCurveFixture {
protected:
    GeneralEffectRenderer* renderer() {
        makeScene(32, 32, {"SpriteSystem", "GeneralEffectSystem", "RenderSystem2D"});
        return m_scene->createEntity("effect")->addComponent<GeneralEffectRenderer>();
    }
};

TEST_F(GlGeneralEffect, ASecondDrawReadsWhatTheFirstRenderedIntoItsTargetInTheSameFrame) {
    GeneralEffectRenderer* r = renderer();
    ASSERT_TRUE(r);
    r->addRenderPipeline(1, 16, 16, VRC::PF_RGBA8, false);
    GeneralEffectTechnique* t = r->addTechnique("chain");
    GeneralEffectDraw* a = t->addDraw("a", 1);
    GeneralEffectDraw* b = t->addDraw("b", 0);
    fullScreen(a, kColourFragment);
    a->getPass()->setUniformVec4("uColor", VRC::Vec4(1, 0, 0, 1));
    fullScreen(b, kSampleFragment);
    b->getPass()->setUniformRenderTexture("srcTex", 1, kFilterLinear, kFilterLinear, kFilterLinear, kWrapClamp,
                                          kWrapClamp, kWrapClamp);
    r->setActiveTechnique("chain");
    EXPECT_EQ(pixel(frame(), 0, 0), (std::vector<int>{255, 0, 0, 255}));
    a->getPass()->setUniformVec4("uColor", VRC::Vec4(0, 1, 0, 1));
    EXPECT_EQ(pixel(frame(), 5, -7), (std::vector<int>{0, 255, 0, 255}));

    // A disabled draw pushes nothing: no command reaches the view, which
    // keeps the last frame's green although target 1 turned blue.
    b->setEnable(false);
    a->getPass()->setUniformVec4("uColor", VRC::Vec4(0, 0, 1, 1));
    EXPECT_EQ(pixel(frame(), 0, 0), (std::vector<int>{0, 255, 0, 255}));
    b->setEnable(true);
    EXPECT_EQ(pixel(frame(), 0, 0), (std::vector<int>{0, 0, 255, 255}));

    // A draw into a pipeline the renderer lacks is skipped; the others run.
    EXPECT_EQ(r->getRenderPipeline(7), nullptr);
    EXPECT_TRUE(r->hasPipelineEntry(7));
    a->setRenderTargetId(7);
    a->getPass()->setUniformVec4("uColor", VRC::Vec4(1, 1, 1, 1));
    EXPECT_EQ(pixel(frame(), 0, 0), (std::vector<int>{0, 0, 255, 255}));  // target 1 keeps the last blue

    // A pass sampling the target it renders into gets no texture.
    a->setRenderTargetId(1);
    a->getPass()->setUniformRenderTexture("srcTex", 1, kFilterLinear, kFilterLinear, kFilterLinear, kWrapClamp,
                                          kWrapClamp, kWrapClamp);
    frame();
    EXPECT_EQ(a->getPass()->getRenderState()->getTextureState("srcTex")->getTexture(), nullptr);
    EXPECT_NE(b->getPass()->getRenderState()->getTextureState("srcTex")->getTexture(), nullptr);
}

TEST_F(GlGeneralEffect, ScreenPipelinesFollowTheViewAndClearValuesAreReappliedOnEveryFetch) {
    renderer();
    GeneralEffectRenderPipeline screen(VRC::Vec2(0.5f, 0.5f), VRC::PF_RGBA8, false);
    EXPECT_EQ(screen.getRenderPipeline(m_engine.get()), nullptr);  // no viewport yet
    screen.setOriginViewport(VRC::Viewport(0, 0, 720, 1280));
    VRC::RenderPipelineSingleAtt* p = screen.getRenderPipeline(m_engine.get());
    ASSERT_TRUE(p);
    EXPECT_EQ(p->getTexture(VRC::RenderPipeline::ATTACHMENT_COLOR0)->getWidth(), 360u);
    EXPECT_EQ(p->getTexture(VRC::RenderPipeline::ATTACHMENT_COLOR0)->getHeight(), 640u);
    EXPECT_EQ(p->m_viewport.m_width, 720);
    screen.setOriginViewport(VRC::Viewport(0, 0, 720, 1280));
    EXPECT_FALSE(screen.isDirty());
    screen.setOriginViewport(VRC::Viewport(0, 0, 1080, 1920));
    p = screen.getRenderPipeline(m_engine.get());
    ASSERT_TRUE(p);
    EXPECT_EQ(p->getTexture(VRC::RenderPipeline::ATTACHMENT_COLOR0)->getWidth(), 540u);
    // A scale that makes no pixels builds nothing.
    GeneralEffectRenderPipeline empty(VRC::Vec2(0.0f, 0.5f), VRC::PF_RGBA8, false);
    empty.setOriginViewport(VRC::Viewport(0, 0, 720, 1280));
    EXPECT_EQ(empty.getRenderPipeline(m_engine.get()), nullptr);

    struct Case {
        bool depth;
        unsigned expectedMask;
    } cases[] = {{false, 1u}, {true, 3u}};
    for (const Case& c : cases) {
        GeneralEffectRenderPipeline fixed(8, 8, VRC::PF_RGBA8, c.depth);
        fixed.setClearType(3);
        fixed.setClearDepth(0.25f);
        VRC::RenderPipelineSingleAtt* built = fixed.getRenderPipeline(m_engine.get());
        ASSERT_TRUE(built);
        EXPECT_EQ(built->m_colorTarget->m_clearMask, c.expectedMask);
        EXPECT_EQ(static_cast<bool>(built->m_depthStencilTarget), c.depth);
        // Values set later, and values changed on the target, are put back at the next fetch.
        fixed.setClearColor(0.5f, 0.0f, 0.0f, 1.0f);
        built->m_colorTarget->m_clearMask = 0;
        built = fixed.getRenderPipeline(m_engine.get());
        EXPECT_EQ(built->m_colorTarget->m_clearMask, c.expectedMask);
        EXPECT_FLOAT_EQ(built->m_colorTarget->m_clearColor.r, 0.5f);
        if (c.depth) EXPECT_FLOAT_EQ(built->m_depthStencilTarget->m_clearDepth, 0.25f);
    }
}

TEST_F(GlGeneralEffect, SourcesSetTwiceCompileOneProgramAtTheNextFrame) {
    GeneralEffectRenderer* r = renderer();
    GeneralEffectDraw* d = r->addTechnique("t")->addDraw("d", 0);
    fullScreen(d, kColourFragment);
    d->getPass()->setShaderSource(kClipVertex, kColourFragment);
    d->getPass()->setUniformVec4("uColor", VRC::Vec4(0, 0, 1, 1));
    r->setActiveTechnique("t");
    EXPECT_TRUE(d->getPass()->isDirty());
    EXPECT_EQ(pixel(frame(), 0, 0), (std::vector<int>{0, 0, 255, 255}));
    EXPECT_FALSE(d->getPass()->isDirty());
    VRC::Program* first = d->getPass()->getRenderState()->m_program.get();
    ASSERT_TRUE(first);
    frame();
    EXPECT_EQ(d->getPass()->getRenderState()->m_program.get(), first);
    EXPECT_EQ(d->getPass()->getName(), "d_pass");
}

TEST_F(GlGeneralEffect, AModelViewProjectionBindingPlacesTheQuadWithTheEntityAndTheRendererColour) {
    GeneralEffectRenderer* r = renderer();
    r->getAttachedEntity()->getTransform()->setPosition(VRC::Vec2(8.0f, 8.0f));
    r->setColor(VRC::Color(1.0f, 1.0f, 0.0f, 1.0f));
    GeneralEffectDraw* d = r->addTechnique("t")->addDraw("d", 0);
    d->getAttr()->setAttributeArray("attPosition", {VRC::Vec2(-4, -4), VRC::Vec2(4, -4), VRC::Vec2(4, 4),
                                                    VRC::Vec2(-4, 4)}, 1);
    d->getAttr()->setIndexArray(std::vector<unsigned short>{0, 1, 2, 0, 2, 3}, 1);
    d->getPass()->setShaderSource(
        "attribute vec2 attPosition;\nuniform mat4 u_mvp;\n"
        "void main() { gl_Position = u_mvp * vec4(attPosition, 0.0, 1.0); }\n",
        "precision highp float;\nuniform vec4 u_color;\nvoid main() { gl_FragColor = u_color; }\n");
    ASSERT_TRUE(d->getPass()->addUniformType("u_mvp", GeneralEffectUniformAutoBinding::MODEL_VIEW_PROJECTION_MATRIX));
    ASSERT_TRUE(d->getPass()->addUniformType("u_color", GeneralEffectUniformAutoBinding::RENDER_COLOR));
    r->setActiveTechnique("t");
    const auto image = frame();
    EXPECT_EQ(pixel(image, 8.5f, 8.5f), (std::vector<int>{255, 255, 0, 255}));
    EXPECT_EQ(pixel(image, 4.5f, 11.5f), (std::vector<int>{255, 255, 0, 255}));
    EXPECT_EQ(pixel(image, 3.5f, 8.5f), (std::vector<int>{0, 0, 0, 255}));
    EXPECT_EQ(pixel(image, -8.5f, -8.5f), (std::vector<int>{0, 0, 0, 255}));
}

// ------------------------------------------------------------ without drawing

TEST(GeneralEffect, TechniquesDrawsAndUniformTypesKeepTheirFirstEntries) {
    VRC::SharePtr<GeneralEffectTechnique> t(new GeneralEffectTechnique("t"));
    GeneralEffectDraw* a = t->addDraw("a", 1);
    EXPECT_EQ(t->addDraw("a", 2), a);
    EXPECT_EQ(a->getRenderTargetId(), 1u);
    t->addDraw("b", 0);
    t->addDraw("c", 0);
    t->removeDraw("b");
    ASSERT_EQ(t->getDraws().size(), 2u);
    EXPECT_EQ(t->getDraws()[1]->getName(), "c");

    GeneralEffectPass* pass = a->getPass();
    EXPECT_TRUE(pass->addUniformType("u_mvp", 9));
    EXPECT_TRUE(pass->addUniformType("u_mvp", 9));
    EXPECT_EQ(pass->getAutoBindings().size(), 1u);
    EXPECT_FALSE(pass->addUniformType("x", 15));
    EXPECT_FALSE(pass->getRenderState()->getUniform("x"));
    pass->setUniformFloat("f", 1.0f);
    pass->setUniformFloat("f", 2.0f);
    EXPECT_FLOAT_EQ(*static_cast<const float*>(pass->getRenderState()->getShaderUniform("f")->getData()), 2.0f);
}

TEST(GeneralEffect, AutoBindingsReadTheTargetViewportTheValueAndTheColour) {
    VRC::RenderPipelineSingleAtt target;
    target.m_viewport = VRC::Viewport(0, 0, 720, 1280);
    GeneralEffectRenderData data;
    data.m_pipeline = &target;
    data.m_color = VRC::Color(0.1f, 0.2f, 0.3f, 0.4f);
    data.m_model = VRC::Mat4::transform(VRC::Vec3(3, 4, 0), VRC::Vec3(1, 1, 1), VRC::Quat::IDENTITY);
    using B = GeneralEffectUniformAutoBinding;
    VRC::SharePtr<B> width(B::create("w", B::RENDER_WIDTH));
    VRC::SharePtr<B> value(B::create("v", B::RENDER_VALUE));
    VRC::SharePtr<B> colour(B::create("c", B::RENDER_COLOR));
    VRC::SharePtr<B> model(B::create("m", B::MODEL_MATRIX));
    for (B* b : {width.get(), value.get(), colour.get(), model.get()}) b->update(&data);
    EXPECT_FLOAT_EQ(*static_cast<const float*>(width->getData()), 720.0f);
    EXPECT_FLOAT_EQ(*static_cast<const float*>(value->getData()), 1.0f);
    EXPECT_FLOAT_EQ(static_cast<const float*>(colour->getData())[3], 0.4f);
    EXPECT_FLOAT_EQ(static_cast<const float*>(model->getData())[12], 3.0f);
    VRC::SharePtr<VRC::ShaderUniform> copy(model->clone());
    EXPECT_FLOAT_EQ(static_cast<const float*>(copy->getData())[12], 3.0f);
}

TEST(GeneralEffect, FourVerticesBecomeTheEntityBoxAndFewerChangeNothing) {
    VRC::SharePtr<Scene2D> scene = Scene2D::create({"GeneralEffectSystem", "RenderSystem2D"});
    Entity2D* e = scene->createEntity("fx");
    auto* r = e->addComponent<GeneralEffectRenderer>();
    BoundingBox2D* box = e->getComponent<BoundingBox2D>();
    ASSERT_TRUE(box);
    r->setBoundingBoxVerts({VRC::Vec2(10, 20), VRC::Vec2(30, 20), VRC::Vec2(30, 40), VRC::Vec2(10, 40)});
    VRC::Box2D b = box->getOriginalBox2D();
    EXPECT_FLOAT_EQ(b.m_min.x, 0.0f);  // the entity's origin is always inside
    EXPECT_FLOAT_EQ(b.m_max.x, 30.0f);
    EXPECT_FLOAT_EQ(b.m_max.y, 40.0f);
    r->setBoundingBoxVerts({VRC::Vec2(-50, -50), VRC::Vec2(50, 50), VRC::Vec2(0, 0)});
    b = box->getOriginalBox2D();
    EXPECT_FLOAT_EQ(b.m_max.x, 30.0f);
    EXPECT_FLOAT_EQ(b.m_min.y, 0.0f);
}

}  // namespace
