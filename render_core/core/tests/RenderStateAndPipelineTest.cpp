// Render states, graphics state presets, pipelines, targets, frame-buffer
// attachment slots and materials: the parts that need no GL.
#include <gtest/gtest.h>

#include <cstring>

#include "render_core/core/FrameBuffer.h"
#include "render_core/core/Material.h"
#include "render_core/core/RenderPipeline.h"
#include "render_core/core/RenderState.h"
#include "render_core/core/ShaderUniform.h"
#include "render_core/core/TextureState.h"

namespace {

using namespace VRC;

class FakeTexture : public Texture {
public:
    FakeTexture(unsigned w, unsigned h) : Texture("t"), m_w(w), m_h(h) {}
    unsigned getWidth() const override { return m_w; }
    unsigned getHeight() const override { return m_h; }
    unsigned m_w, m_h;
};

TEST(RenderStateUniforms, NamesAreUniqueAndTextureUnitsAreLimited) {
    SharePtr<RenderState> state(new RenderState("s"));
    EXPECT_TRUE(state->addUniform(ShaderUniform::create("a", 1.0f)));
    EXPECT_FALSE(state->addUniform(ShaderUniform::create("a", 2.0f)));
    EXPECT_FALSE(state->addUniform(static_cast<Uniform*>(nullptr)));
    for (int i = 0; i < 8; ++i)
        EXPECT_TRUE(state->addUniform(TextureState::create(nullptr, "t" + std::to_string(i))));
    EXPECT_FALSE(state->addUniform(TextureState::create(nullptr, "t8")));
    EXPECT_FALSE(state->addUniform(ShaderUniform::create("t3", 1.0f)));  // taken by a binding
    state->removeUniform("t3");
    ASSERT_EQ(state->textureStates().size(), 7u);
    EXPECT_EQ(state->textureStates()[3]->getName(), "t4");  // later bindings move down
    EXPECT_NE(state->getUniform("a"), nullptr);
    SharePtr<RenderState> copy(state->clone());
    EXPECT_EQ(copy->getName(), "");
    EXPECT_NE(copy->getShaderUniform("a"), state->getShaderUniform("a"));
    EXPECT_EQ(copy->textureStates().size(), 7u);
}

TEST(GraphicsStatePresets, FactorsAndBlendSwitch) {
    struct Case {
        int preset;
        BlendFactor src, dst;
    };
    const Case cases[] = {{0, BF_SRC_ALPHA, BF_ONE_MINUS_SRC_ALPHA},
                          {1, BF_SRC_COLOR, BF_ONE_MINUS_SRC_COLOR},
                          {2, BF_DST_COLOR, BF_ZERO},
                          {3, BF_ONE, BF_ONE},
                          {4, BF_ONE, BF_ZERO},
                          {7, BF_ONE, BF_ZERO}};  // unknown: keeps the previous factors
    GraphicsState g;
    for (const Case& c : cases) {
        g.setBlendType(static_cast<BlendType>(c.preset));
        EXPECT_TRUE(g.m_blend);
        EXPECT_EQ(g.m_srcBlend, c.src) << c.preset;
        EXPECT_EQ(g.m_dstBlend, c.dst) << c.preset;
    }
    GraphicsState a, b;
    b.m_separateAlpha = true;
    b.m_dstAlphaBlend = BF_ONE;
    EXPECT_FALSE(a.sameBlend(b));  // alpha-only changes count
    b.m_blendEquation = BE_MAX;
    b.reset();
    EXPECT_EQ(b.m_blendEquation, BE_MAX);  // reset leaves the equations
    EXPECT_FALSE(b.m_separateAlpha);
}

TEST(Pipelines, AttachmentSelectionDirtyFlagsAndRegistry) {
    SharePtr<Texture> tex(new FakeTexture(4, 4));
    SharePtr<TextureTarget> target(new TextureTarget("c"));
    target->setTexture(tex.get());
    EXPECT_TRUE(target->isDirty());
    target->setDirty(false);
    target->setTexture(tex.get());
    EXPECT_FALSE(target->isDirty());  // same texture, same size
    target->setTexture(nullptr);
    EXPECT_EQ(target->getTexture(), tex.get());

    SharePtr<RenderPipelineSingleAtt> single(new RenderPipelineSingleAtt("p"));
    single->m_colorTarget = target;
    EXPECT_EQ(single->getTexture(RenderPipeline::ATTACHMENT_COLOR0), tex.get());
    EXPECT_EQ(single->getTexture(RenderPipeline::ATTACHMENT_COLOR3), nullptr);
    EXPECT_EQ(single->getRenderBuffer(RenderPipeline::ATTACHMENT_COLOR3), 4294967295u);
    SharePtr<Texture> other(new FakeTexture(8, 8));
    single->setTexture(other.get(), RenderPipeline::ATTACHMENT_COLOR3);
    EXPECT_EQ(target->getTexture(), tex.get());
    single->setTexture(other.get(), RenderPipeline::ATTACHMENT_COLOR0);
    EXPECT_TRUE(single->isDirty());
    single->clearDirty();
    EXPECT_FALSE(single->isDirty());

    SharePtr<RenderPipelineMultiAtt> multi(new RenderPipelineMultiAtt());
    multi->m_renderPass.m_colorTargets = {target, target};
    EXPECT_EQ(multi->getTexture(RenderPipeline::ATTACHMENT_COLOR2), nullptr);
    EXPECT_EQ(multi->getTexture(RenderPipeline::ATTACHMENT_DEPTH_STENCIL), nullptr);

    RenderPipelineManager* manager = nullptr;
    struct Manager : RenderPipelineManager {
        RenderPipeline* createColorTexturePipeline(const std::string&, Texture*,
                                                   DepthFormat) override {
            return nullptr;
        }
    } m;
    manager = &m;
    RenderPipeline* first = new RenderPipelineSingleAtt("same");
    EXPECT_TRUE(manager->addRenderPipeline(first));
    EXPECT_FALSE(manager->addRenderPipeline(new RenderPipelineSingleAtt("same")));
    EXPECT_EQ(manager->getRenderPipeline("same"), first);
    SharePtr<RenderPipeline> window(manager->createWindowPipeline());
    EXPECT_EQ(window->getType(), PIPELINE_WINDOW);
}

TEST(FrameBufferSlots, AttachDetachAndRange) {
    struct Fb : FrameBuffer {
        Fb() : FrameBuffer(true, false) {}
        void makeCurrent() override {}
        bool bind(unsigned) override { return true; }
        bool resolveMultisampleIfNeeded() override { return false; }
        bool unbind() override { return true; }
        unsigned getId() const override { return 1; }
    } fb;
    SharePtr<RenderTarget> t(new TextureTarget("x"));
    fb.attach(3, t);
    fb.attach(8, t);
    fb.attach(9, t);
    EXPECT_EQ(fb.getAttachedTarget(3), t.get());
    EXPECT_EQ(fb.getAttachedTarget(8), t.get());
    EXPECT_EQ(fb.getAttachedTarget(9), nullptr);
    fb.detach(3);
    EXPECT_EQ(fb.getAttachedTarget(3), nullptr);
}

TEST(Materials, TechniquesCurrentCloneAndFloats) {
    SharePtr<Material> material(new Material());
    EXPECT_EQ(material->getFloat("x"), 0.0f);
    auto* first = new Technique();
    first->setName("first");
    auto* state = new RenderState("pass");
    state->addUniform(ShaderUniform::create("uAmount", 0.5f));
    state->addUniform(ShaderUniform::create("uCount", 3));
    first->setRenderState(state, 0);  // index == count appends
    material->addTechnique(first);
    auto* second = new Technique();
    second->setName("second");
    material->addTechnique(second);
    EXPECT_EQ(material->getCurrentTechnique(), first);
    EXPECT_FLOAT_EQ(material->getFloat("uAmount"), 0.5f);
    EXPECT_TRUE(material->setFloat("uAmount", 0.75f));
    EXPECT_FLOAT_EQ(material->getFloat("uAmount"), 0.75f);
    EXPECT_FALSE(material->setFloat("missing", 1.0f));
    int three = 3;
    float asFloat;
    std::memcpy(&asFloat, &three, sizeof asFloat);
    EXPECT_EQ(material->getFloat("uCount"), asFloat);  // the first 4 bytes read as a float

    SharePtr<Material> copy(material->clone());
    EXPECT_EQ(copy->getTechniqueCount(), 2u);
    EXPECT_EQ(copy->getTechnique("first"), nullptr);  // clones are unnamed
    EXPECT_NE(copy->getTechnique(size_t{0})->getRenderState(size_t{0}), state);
    EXPECT_EQ(copy->getTechnique(size_t{0})->getRenderState("pass"), nullptr);
    EXPECT_EQ(copy->getCurrentTechnique(), copy->getTechnique(size_t{0}));

    material->removeTechnique(1);
    EXPECT_EQ(material->getCurrentTechnique(), first);
    material->addTechnique(new Technique());
    material->removeTechnique(0);  // the current one goes: the first remaining takes over
    EXPECT_EQ(material->getCurrentTechnique(), material->getTechnique(size_t{0}));
    material->removeTechnique(0);
    EXPECT_EQ(material->getCurrentTechnique(), nullptr);

    SharePtr<MaterialStore> store(new MaterialStore("store"));
    store->addMaterial(copy.get());
    copy->setName("m");
    EXPECT_EQ(store->getMaterial("m"), copy.get());
    EXPECT_EQ(store->getMaterialNum(), 1u);
    EXPECT_EQ(store->getMaterial(5), nullptr);
}

}  // namespace
