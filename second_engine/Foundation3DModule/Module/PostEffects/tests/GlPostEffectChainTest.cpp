// The post-effect system over a scene drawn into a 64 x 64 view: the chain
// of every handler's effects against CPU forms, enabling and disabling
// between frames, handlers and layers, and the handler's own operations.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "second_engine/Foundation3DModule/Module/PostEffects/ImagePostEffects.h"
#include "second_engine/Foundation3DModule/Module/PostEffects/tests/PostEffectTestSupport.h"
#include "second_engine/QuorRegistry.h"

namespace {

using namespace QuorEngine;
using pe_test::Image;
using pe_test::maxDifference;
using pe_test::Rgba;
using pe_test::cpuBright;

constexpr float kByte = 1.0f / 255.0f;

// The blur along x with a radius of one texel (taps on texel centres).
Image cpuBlurX(const Image& in) { return pe_test::cpuBlur(in, true, 1.0f); }

class GlPostEffectChain : public pe_test::GlPostEffectTest {
protected:
    // Three coloured quads, one bright; the post-effect system after forward rendering.
    void SetUp() override {
        pe_test::GlPostEffectTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        m_scene = addScene(0, {}, {"PostEffectSystem"});
        m_program = program("pe_colour", se3d_test::kMvpVertex, se3d_test::kColorFragment);
        addQuad(-1.0f, -1.0f, 0.0f, 0.5f, VRC::Vec4(0.9f, 0.9f, 0.8f, 1.0f));
        addQuad(0.0f, -0.5f, 0.75f, 1.0f, VRC::Vec4(0.2f, 0.4f, 0.9f, 1.0f));
        addQuad(-0.5f, 0.5f, 0.25f, 0.9f, VRC::Vec4(0.8f, 0.3f, 0.1f, 1.0f));
        m_system = m_scene->getSystem<PostEffectSystem>();
        ASSERT_TRUE(m_system);
    }

    void TearDown() override {
        m_objects.clear();
        m_program.reset();
        pe_test::GlPostEffectTest::TearDown();
    }

    Entity* addQuad(float x0, float y0, float x1, float y1, VRC::Vec4 colour, unsigned layer = 0) {
        m_objects.emplace_back(quad(x0, y0, x1, y1));
        Mesh* m = mesh(m_scene, m_objects.back().get(),
                       VRC::BoundingBox(VRC::Vec3(x0, y0, 0), VRC::Vec3(x1, y1, 0)));
        m->getEntity()->m_layer = layer;
        giveMaterial(m->getEntity(), {pass(m_program.get(), colour)});
        return m->getEntity();
    }

    PostEffectHandler* addHandler(const std::string& name) {
        return m_scene->createEntity(name)->addComponent<PostEffectHandler>();
    }

    Image shot() { return Image::fromBytes(frame(), 64, 64); }

    VRC::SharePtr<VRC::Program> m_program;
    std::vector<VRC::SharePtr<VRC::RenderObject>> m_objects;
    PostEffectSystem* m_system = nullptr;
};

TEST_F(GlPostEffectChain, WithoutEffectsTheLayerIsDrawnStraightIntoTheView) {
    const Image plain = shot();
    EXPECT_EQ(plain.at(2, 2)[0], std::round(0.9f * 255) / 255) << "the scene is there";
    addHandler("empty");
    const Image withEmpty = shot();
    EXPECT_EQ(maxDifference(plain, withEmpty), 0.0f);
    EXPECT_FALSE(m_system->getOffscreenTexture()) << "nothing redirected, nothing pushed";
    EXPECT_EQ(m_system->getHandlers().size(), 1u);
}

TEST_F(GlPostEffectChain, BrightPassThenBlurMatchesTheCpuChain) {
    PostEffectHandler* handler = addHandler("fx");
    VRC::SharePtr<ExtractBrightPostEffect> bright(new ExtractBrightPostEffect(0.5f));
    VRC::SharePtr<BlurPostEffect> blur(new BlurPostEffect(true, 1.0f));
    handler->addPostEffect(bright.get());
    handler->addPostEffect(blur.get());
    bright->setEnabled(false);
    blur->setEnabled(false);
    const Image scene = shot();
    EXPECT_NE(scene.at(2, 2)[0], 0.0f);
    ASSERT_TRUE(m_system->getOffscreenTexture());

    bright->setEnabled(true);
    blur->setEnabled(true);
    EXPECT_LE(maxDifference(shot(), cpuBlurX(cpuBright(scene, 0.5f))), 2 * kByte);

    bright->setEnabled(false);
    EXPECT_LE(maxDifference(shot(), cpuBlurX(scene)), 2 * kByte) << "a disabled effect hands its input on";

    bright->setEnabled(true);
    blur->setEnabled(false);
    EXPECT_LE(maxDifference(shot(), cpuBright(scene, 0.5f)), kByte);
    bright->setEnabled(false);
    EXPECT_LE(maxDifference(shot(), scene), kByte) << "with the last effect off, the unprocessed scene shows";
}

TEST_F(GlPostEffectChain, ASecondHandlerContinuesTheChain) {
    PostEffectHandler* first = addHandler("first");
    PostEffectHandler* second = addHandler("second");
    VRC::SharePtr<ExtractBrightPostEffect> bright(new ExtractBrightPostEffect(0.5f));
    first->addPostEffect(bright.get());
    bright->setEnabled(false);
    const Image scene = shot();
    bright->setEnabled(true);
    second->addPostEffect(new BlurPostEffect(true, 1.0f));
    EXPECT_LE(maxDifference(shot(), cpuBlurX(cpuBright(scene, 0.5f))), 2 * kByte);

    m_scene->removeEntity(second->getEntity());
    EXPECT_EQ(m_system->getHandlers().size(), 1u);
    EXPECT_LE(maxDifference(shot(), cpuBright(scene, 0.5f)), kByte) << "the copy follows the shorter chain";
}

TEST_F(GlPostEffectChain, WithTwoLayersTheSecondLayersCopyWins) {
    m_scene->addLayer(1);
    addQuad(0.5f, -1.0f, 1.0f, -0.5f, VRC::Vec4(0.1f, 0.9f, 0.1f, 1.0f), 1);
    const Image both = shot();
    EXPECT_GT(both.at(60, 2)[1], 0.8f);
    EXPECT_GT(both.at(2, 2)[0], 0.8f);
    addHandler("fx")->addPostEffect(new FxaaPostEffect());
    const Image copied = shot();
    EXPECT_GT(copied.at(60, 2)[1], 0.8f) << "layer 1 drawn";
    EXPECT_EQ(copied.at(2, 2)[0], 0.0f) << "layer 0's copy was replaced";
    EXPECT_EQ(copied.at(2, 2)[3], 0.0f);
}

TEST_F(GlPostEffectChain, ANewSizeKeepsTheRenderTexture) {
    VRC::Texture* input = upload(Image(4, 4));
    VRC::SharePtr<BlurPostEffect> blur(new BlurPostEffect(true, 1.0f));
    run(blur.get(), input, 640, 480);
    VRC::Texture* texture = blur->getRenderTexture();
    ASSERT_TRUE(texture);
    run(blur.get(), input, 320, 240);
    EXPECT_EQ(blur->getRenderTexture(), texture);
    EXPECT_EQ(texture->getWidth(), 320u);
    EXPECT_EQ(texture->getHeight(), 240u);
    EXPECT_EQ(blur->getRenderPipeline()->m_viewport.m_width, 320u);
    EXPECT_EQ(blur->getRenderPipeline()->m_viewport.m_height, 240u);

    // Drawing goes on into the resized storage, with texel steps of the new input.
    const Image small = Image::make(8, 8, [](int x, int y) { return Rgba{x / 7.0f, y / 7.0f, 0.5f, 1.0f}; });
    EXPECT_LE(maxDifference(run(blur.get(), upload(small), 8, 8), pe_test::cpuBlur(small, true, 1.0f)), 2 * kByte);
}

TEST(PostEffectHandler, RemovesByNameAndClonesWithoutTemplateEffects) {
    VRC::SharePtr<PostEffectHandler> handler(QuorRegistry::create<PostEffectHandler>());
    ASSERT_TRUE(handler);
    EXPECT_EQ(handler->getClassType(), VRC::Name("PostEffectHandler"));
    EXPECT_EQ(handler->getBaseClassType(), VRC::Name("Component"));
    auto* a = new BlurPostEffect(true, 2.0f);
    auto* b = new ExtractBrightPostEffect(0.3f);
    auto* c = new FxaaPostEffect();
    auto* t = new TmplPostEffect();
    a->setName("glow");
    b->setName("glow");
    handler->addPostEffect(a);
    handler->addPostEffect(b);
    handler->addPostEffect(t);
    handler->addPostEffect(c);
    handler->addPostEffect(nullptr);
    EXPECT_FALSE(handler->removePostEffectBy("none"));
    EXPECT_TRUE(handler->removePostEffectBy("GLOW")) << "names compare by their id";
    ASSERT_EQ(handler->getPostEffects().size(), 3u);
    EXPECT_EQ(handler->getPostEffects()[0].get(), b);
    EXPECT_EQ(handler->getPostEffects()[1].get(), t);

    handler->setName("fx");
    VRC::SharePtr<Component> copy(handler->clone());
    auto* clone = static_cast<PostEffectHandler*>(copy.get());
    EXPECT_EQ(clone->getName(), VRC::Name("fx"));
    ASSERT_EQ(clone->getPostEffects().size(), 2u);
    auto* bright = dynamic_cast<ExtractBrightPostEffect*>(clone->getPostEffects()[0].get());
    ASSERT_TRUE(bright);
    EXPECT_NE(bright, b);
    EXPECT_EQ(bright->getThreshold(), 0.3f);
    EXPECT_TRUE(dynamic_cast<FxaaPostEffect*>(clone->getPostEffects()[1].get()));
    QuorRegistry::destroy(clone);
    QuorRegistry::destroy(handler.get());

    VRC::SharePtr<PostEffectSystem> system(QuorRegistry::create<PostEffectSystem>());
    ASSERT_TRUE(system);
    EXPECT_EQ(system->getBaseClassType(), VRC::Name("RenderSystem"));
    system->onNotifyComponentRemoved(handler.get());
    EXPECT_TRUE(system->getHandlers().empty());
    QuorRegistry::destroy(system.get());
}

}  // namespace
