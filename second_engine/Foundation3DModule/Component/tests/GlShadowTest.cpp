// Shadow maps and the shadow blur on real GL, against CPU depths from the
// light matrix and a CPU form of the blur's fragment.
#include <array>
#include <cmath>
#include <cstring>

#include "render_core/core/Program.h"
#include "render_core/core/Shader.h"
#include "render_core/core/TextureState.h"
#include "second_engine/Foundation3DModule/Component/Light.h"
#include "second_engine/Foundation3DModule/Component/LightSystem.h"
#include "second_engine/Foundation3DModule/Component/ShadowBlur.h"
#include "second_engine/Foundation3DModule/Component/Skin.h"
#include "second_engine/Foundation3DModule/Component/tests/GlComponentFixture.h"
#include "second_engine/RenderContext.h"

using namespace QuorEngine;
using se3d_test::pixel;

namespace {

constexpr float kStep = 1.0f / 255.0f;
constexpr float kCasterZ = 0.6f;

float unpack(const unsigned char* c, float s) {
    return c[0] / 255.0f / (s * s * s) + c[1] / 255.0f / (s * s) + c[2] / 255.0f / s + c[3] / 255.0f;
}

// The 255 packing, as the programs write it, rounded to bytes.
std::array<unsigned char, 4> pack255(float d) {
    const double s = 255.0;
    std::array<unsigned char, 4> out{};
    // res -= res.xxyz * (0, 1/s, 1/s, 1/s), with the subtrahends taken before the update.
    double f[4] = {d * s * s * s, d * s * s, d * s, d};
    for (double& v : f) v -= std::floor(v);
    const double g[4] = {f[0], f[1] - f[0] / s, f[2] - f[1] / s, f[3] - f[2] / s};
    for (int i = 0; i < 4; ++i) out[i] = static_cast<unsigned char>(std::lround(std::min(1.0, std::max(0.0, g[i])) * 255.0));
    return out;
}

class GlShadow : public se3d_test::GlComponentTest {
protected:
    // A directional light looking down -z over a caster quad at z = 0.6 and a receiver at z = 0.
    struct Setup {
        Scene* scene;
        DirectionalLight* light;
        Mesh* caster;
        Mesh* receiver;
    };

    Setup shadowScene(int version) {
        Setup s;
        s.scene = addScene(version);
        Entity* lightEntity = s.scene->createEntity("sun");
        s.light = lightEntity->addComponent<DirectionalLight>();
        s.light->setShadowEnable(true);
        s.light->setShadowResolution(VRC::Vec2(64, 64));
        m_objects.emplace_back(quad(-0.5f, -0.5f, 0.5f, 0.5f, kCasterZ));
        s.caster = mesh(s.scene, m_objects.back().get(), VRC::BoundingBox(VRC::Vec3(-0.5f, -0.5f, kCasterZ), VRC::Vec3(0.5f, 0.5f, kCasterZ)));
        m_objects.emplace_back(quad(-1, -1, 1, 1, 0.0f));
        s.receiver = mesh(s.scene, m_objects.back().get(), VRC::BoundingBox(VRC::Vec3(-1, -1, 0), VRC::Vec3(1, 1, 0)));
        return s;
    }

    static VRC::Mat4 lightMatrix(Scene* scene) {
        auto* u = static_cast<VRC::DataBuffer*>(
            scene->getSystem<MaterialSystem>()->getUniform("_LE_DIRECTIONAL_LIGHT0_MATRIX_"));
        VRC::Mat4 m;
        std::memcpy(m.m, u->getData(), sizeof(m.m));
        return m;
    }

    // The map texel under a world point, decoded with packing base s.
    float mapDepth(Scene* scene, const std::vector<unsigned char>& map, VRC::Vec3 world, float s) {
        const VRC::Vec3 t = lightMatrix(scene) * world;
        const int x = static_cast<int>(t.x * 64), y = static_cast<int>(t.y * 64);
        return unpack(pixel(map, 64, x, y), s);
    }

    void TearDown() override {
        m_objects.clear();
        se3d_test::GlComponentTest::TearDown();
    }

    std::vector<VRC::SharePtr<VRC::RenderObject>> m_objects;
};

TEST_F(GlShadow, CasterDepthsInTheMapMatchTheCpuDepth) {
    Setup s = shadowScene(1);
    frame();
    LightSystem::LightSettings* settings = s.scene->getSystem<LightSystem>()->getSettings(0);
    ASSERT_TRUE(settings && settings->shadowMap);
    const auto map = read(settings->shadowMap.get());
    const VRC::Mat4 m = lightMatrix(s.scene);
    const float casterDepth = (m * VRC::Vec3(0, 0, kCasterZ)).z, receiverDepth = (m * VRC::Vec3(0, 0, 0)).z;
    EXPECT_NE(casterDepth, receiverDepth);
    EXPECT_NEAR(mapDepth(s.scene, map, VRC::Vec3(0.1f, 0.2f, kCasterZ), 256.0f), casterDepth, kStep);
    EXPECT_NEAR(mapDepth(s.scene, map, VRC::Vec3(-0.8f, 0.7f, 0), 256.0f), receiverDepth, kStep);
    EXPECT_GT(unpack(pixel(map, 64, 0, 0), 256.0f), 0.99f) << "no caster: cleared to white";
    const VRC::Vec2 size = *static_cast<const VRC::Vec2*>(static_cast<VRC::DataBuffer*>(
        s.scene->getSystem<MaterialSystem>()->getUniform("_LE_DIRECTIONAL_LIGHT0_SHADOW_TEXTURE_SIZE_"))->getData());
    EXPECT_EQ(size.x, 64.0f);
}

TEST_F(GlShadow, ASkinnedCasterIsDrawnWhereItsBoneMovedIt) {
    Setup s = shadowScene(1);
    s.caster->m_castShadow = false;
    Entity* root = s.scene->createEntity("root");
    VRC::SharePtr<VRC::RenderObject> object(quad(-0.5f, -0.5f, 0.5f, 0.5f, kCasterZ));
    object->setAttributeArray("attBoneIds", std::vector<VRC::Vec4>(4, VRC::Vec4(0, 0, 0, 0)));
    object->setAttributeArray("attWeights", std::vector<VRC::Vec4>(4, VRC::Vec4(1, 0, 0, 0)));
    m_objects.push_back(object);
    Mesh* skinned = mesh(s.scene, object.get(), VRC::BoundingBox());
    root->getTransform().addTransform(&skinned->getEntity()->getTransform());
    auto* skin = new Skin();
    auto* joint = new Joint("b");
    joint->m_boundingBox = VRC::BoundingBox(VRC::Vec3(-0.5f, -0.5f, kCasterZ), VRC::Vec3(0.5f, 0.5f, kCasterZ));
    skin->addJoint(joint);
    skinned->setSkin(skin);
    Entity* bone = s.scene->createEntity("b");
    root->getTransform().addTransform(&bone->getTransform());
    root->addComponent<Skeleton>();
    bone->getTransform().setPosition(VRC::Vec3(0.5f, 0.0f, 0.0f));
    frame();
    LightSystem::LightSettings* settings = s.scene->getSystem<LightSystem>()->getSettings(0);
    ASSERT_EQ(settings->skinnedCasters.size(), 1u);
    const auto map = read(settings->shadowMap.get());
    const VRC::Mat4 m = lightMatrix(s.scene);
    EXPECT_NEAR(mapDepth(s.scene, map, VRC::Vec3(0.75f, 0.1f, kCasterZ), 256.0f), (m * VRC::Vec3(0, 0, kCasterZ)).z, kStep);
    EXPECT_NEAR(mapDepth(s.scene, map, VRC::Vec3(-0.25f, 0.1f, 0), 256.0f), (m * VRC::Vec3(0, 0, 0)).z, kStep)
        << "the bind-pose place is left to the receiver";
}

TEST_F(GlShadow, ShadowsDisabledCreateNoMap) {
    Setup s = shadowScene(1);
    s.light->setShadowEnable(false);
    frame();
    LightSystem::LightSettings* settings = s.scene->getSystem<LightSystem>()->getSettings(0);
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->shadowMap, nullptr);
    EXPECT_EQ(s.scene->getSystem<LightSystem>()->getStaticShadowProgram(), nullptr);
    EXPECT_EQ(*static_cast<const float*>(static_cast<VRC::DataBuffer*>(
                  s.scene->getSystem<MaterialSystem>()->getUniform("_LE_DIRECTIONAL_LIGHT0_SHADOW_ENABLED_"))
                  ->getData()),
              0.0f);
}

TEST_F(GlShadow, SceneModesKeepTheirOwnPackingAndFrustumOnOneEngine) {
    Setup first = shadowScene(1);
    Setup second = shadowScene(2);
    frame();
    LightSystem* one = first.scene->getSystem<LightSystem>();
    LightSystem* two = second.scene->getSystem<LightSystem>();
    ASSERT_TRUE(one->getStaticShadowProgram() && two->getStaticShadowProgram());
    EXPECT_NE(one->getStaticShadowProgram(), two->getStaticShadowProgram());
    auto fragment = [](VRC::Program* p) { return p->getShader(VRC::Shader::SHADER_FRAGMENT)->getSource(); };
    EXPECT_NE(fragment(one->getStaticShadowProgram()).find("256.0"), std::string::npos);
    EXPECT_NE(fragment(two->getStaticShadowProgram()).find("255.0"), std::string::npos);
    EXPECT_EQ(fragment(two->getStaticShadowProgram()).find("256.0"), std::string::npos);

    // Centred: the casters' box centre sits at the middle depth.
    EXPECT_NEAR((lightMatrix(second.scene) * VRC::Vec3(0, 0, kCasterZ / 2)).z, 0.5f, 1e-5f);
    for (Setup* s : {&first, &second}) {
        const float base = s == &first ? 256.0f : 255.0f;
        const auto map = read(s->scene->getSystem<LightSystem>()->getSettings(0)->shadowMap.get());
        const VRC::Mat4 m = lightMatrix(s->scene);
        EXPECT_NEAR(mapDepth(s->scene, map, VRC::Vec3(0, 0, kCasterZ), base), (m * VRC::Vec3(0, 0, kCasterZ)).z, kStep);
        EXPECT_NEAR(mapDepth(s->scene, map, VRC::Vec3(0.8f, -0.8f, 0), base), (m * VRC::Vec3(0, 0, 0)).z, kStep);
    }
}

TEST_F(GlShadow, AMeshThatCastsNoShadowIsNeitherDrawnNorInTheFrustum) {
    Setup s = shadowScene(1);
    s.caster->m_castShadow = false;
    frame();
    const auto map = read(s.scene->getSystem<LightSystem>()->getSettings(0)->shadowMap.get());
    const VRC::Mat4 m = lightMatrix(s.scene);
    EXPECT_NEAR(mapDepth(s.scene, map, VRC::Vec3(0, 0, 0), 256.0f), (m * VRC::Vec3(0, 0, 0)).z, kStep)
        << "the receiver shows where the caster would be";
    // The frustum around the receiver alone: eye r above its centre.
    const float r = std::sqrt(8.0f) * 0.5f;
    VRC::Mat4 view = VRC::Mat4::transform(VRC::Vec3(0, 0, r), VRC::Vec3(1, 1, 1), VRC::Quat());
    view.inverse();
    const VRC::Mat4 expected = LightSystem::biasMatrix() * VRC::Mat4::ortho(-r, r, -r, r, 1.0f, 100.0f) * view;
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(m.m[i], expected.m[i], 1e-5f) << i;
}

TEST_F(GlShadow, ANewResolutionResizesMapViewportDepthTargetAndSize) {
    Setup s = shadowScene(1);
    s.light->setShadowResolution(VRC::Vec2(256, 256));
    s.light->m_shadowBlurCount = 1000;
    frame();
    LightSystem::LightSettings* settings = s.scene->getSystem<LightSystem>()->getSettings(0);
    EXPECT_EQ(settings->blurRounds, LightSystem::kMaxShadowBlurCount);
    VRC::Texture* map = settings->shadowMap.get();
    s.light->setShadowResolution(VRC::Vec2(512, 512));
    frame();
    EXPECT_EQ(settings->shadowMap.get(), map) << "the same map, re-created storage";
    EXPECT_EQ(map->getWidth(), 512u);
    EXPECT_EQ(map->getHeight(), 512u);
    EXPECT_EQ(settings->shadowPipeline->m_viewport.m_width, 512u);
    EXPECT_EQ(settings->depthTarget->getWidth(), 512u);
    EXPECT_EQ(settings->depthTarget->getHeight(), 512u);
    const auto* size = static_cast<const float*>(static_cast<VRC::DataBuffer*>(
        s.scene->getSystem<MaterialSystem>()->getUniform("_LE_DIRECTIONAL_LIGHT0_SHADOW_TEXTURE_SIZE_"))->getData());
    EXPECT_EQ(size[0], 512.0f);
    EXPECT_EQ(size[1], 512.0f);
    // Blurred: the bound texture is the last horizontal pass's output.
    auto* bound = static_cast<VRC::TextureState*>(
        s.scene->getSystem<MaterialSystem>()->getUniform("_LE_DIRECTIONAL_LIGHT0_SHADOW_TEXTURE_"));
    EXPECT_EQ(bound->getTexture(), s.scene->getSystem<LightSystem>()->getHorizontalBlur()->getOutputTexture());
    EXPECT_EQ(bound->getTexture()->getWidth(), 512u);
}

// The blur's fragment on the CPU: nine taps along x, empty texels passing through.
float blurred(const std::vector<float>& depth, int w, int h, int x, int y, bool horizontal) {
    static const float weight[5] = {0.22702709f, 0.19459459f, 0.12162162f, 0.054054055f, 0.016216217f};
    const float c = depth[y * w + x];
    float sum = weight[0] * c;
    for (int i = 1; i < 5; ++i)
        for (int sign : {1, -1}) {
            const int nx = horizontal ? std::min(w - 1, std::max(0, x + sign * i)) : x;
            const int ny = horizontal ? y : std::min(h - 1, std::max(0, y + sign * i));
            float n = depth[ny * w + nx];
            if (n > 0.99f) n = c;
            sum += weight[i] * n;
        }
    return sum;
}

TEST_F(GlShadow, BlurMatchesItsCpuFormAndFollowsANewSize) {
    const int w = 16, h = 8;
    std::vector<unsigned char> bytes(w * h * 4);
    std::vector<float> depth(w * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float d = 0.2f + 0.03f * x + 0.02f * y;
            if (x == 5) d = 0.995f;  // above 0.99: a neighbour counts as the centre
            std::array<unsigned char, 4> p = pack255(d);
            if (x == 10 && y > 2) p = {255, 255, 255, 255};  // empty: passes through
            std::memcpy(&bytes[(y * w + x) * 4], p.data(), 4);
            depth[y * w + x] = unpack(p.data(), 255.0f);
        }
    VRC::SharePtr<VRC::Texture> input(m_engine->getTextureManager()->createTexture(
        "", VRC::TT_2D, w, h, 0, VRC::PF_RGBA8, bytes.data(), false));
    VRC::SharePtr<ShadowBlur> blur(new ShadowBlur(true, 1.0f));
    RenderContext context;
    context.renderEngine = m_engine.get();
    m_engine->getRenderDevice()->prepare();
    VRC::Texture* out = blur->process(context, input.get(), w, h);
    ASSERT_NE(out, nullptr);
    auto* state = static_cast<VRC::TextureState*>(blur->getRenderState()->getUniform("u_latestEffectTexture"));
    state->setWrapMode(VRC::WM_CLAMP, VRC::WM_CLAMP, VRC::WM_CLAMP);
    state->setFilterMode(VRC::FM_NEAREST, VRC::FM_NEAREST, VRC::FM_NEAREST);
    m_engine->render();
    CALV_EXPECT_NO_GL_ERROR();
    const auto image = read(out);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const unsigned char* got = pixel(image, w, x, y);
            if (depth[y * w + x] > 0.9999f) {
                EXPECT_EQ(std::memcmp(got, &bytes[(y * w + x) * 4], 4), 0) << x << "," << y;
                continue;
            }
            EXPECT_NEAR(unpack(got, 255.0f), blurred(depth, w, h, x, y, true), kStep) << x << "," << y;
        }

    VRC::SharePtr<VRC::Texture> larger(m_engine->getTextureManager()->createTexture(
        "", VRC::TT_2D, 32, 32, 0, VRC::PF_RGBA8, nullptr, false));
    m_engine->getRenderDevice()->prepare();
    EXPECT_EQ(blur->process(context, larger.get(), 32, 32), out) << "the same output, re-created storage";
    m_engine->render();
    EXPECT_EQ(out->getWidth(), 32u);
    EXPECT_EQ(out->getHeight(), 32u);
    EXPECT_EQ(blur->getPipeline()->m_viewport.m_width, 32u);
    const auto* size = static_cast<const float*>(blur->getRenderState()->getShaderUniform("textureSize")->getData());
    EXPECT_EQ(size[0], 32.0f);
    EXPECT_EQ(size[1], 32.0f);
}

TEST(ShadowBlur, SettersBeforeTheFirstProcessOnlyStore) {
    VRC::SharePtr<ShadowBlur> blur(new ShadowBlur(false, 1.3f));
    blur->setRadius(2.0f);
    blur->setEsm(0.5f);
    blur->setHorizontal(true);
    EXPECT_EQ(blur->getRenderState(), nullptr);
    EXPECT_EQ(blur->getRadius(), 2.0f);
    EXPECT_TRUE(blur->isHorizontal());
}

}  // namespace
