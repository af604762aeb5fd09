// The light system without GL: the shared uniforms it fills per layer, as
// the materials read them, and the light components' own rules.
#include <gtest/gtest.h>

#include <cmath>

#include "render_core/core/DataBuffer.h"
#include "render_core/core/Math.h"
#include "render_core/core/RenderObject.h"
#include "second_engine/Entity.h"
#include "second_engine/Foundation3DModule/Component/Light.h"
#include "second_engine/Foundation3DModule/Component/LightSystem.h"
#include "second_engine/Foundation3DModule/Component/Mesh.h"
#include "second_engine/MaterialSystem.h"
#include "second_engine/QuorRegistry.h"
#include "second_engine/Scene.h"

using namespace QuorEngine;

namespace {

class LightTest : public ::testing::Test {
protected:
    void SetUp() override { makeScene(0); }

    void makeScene(int version) {
        m_scene = Scene::create({"MaterialSystem", "LightSystem"}, version);
        m_materials = m_scene->getSystem<MaterialSystem>();
        m_lights = m_scene->getSystem<LightSystem>();
        ASSERT_TRUE(m_materials && m_lights);
    }

    template <class L>
    L* light(unsigned layer = 0) {
        Entity* e = m_scene->createEntity();
        e->m_layer = layer;
        return e->addComponent<L>();
    }

    Mesh* caster(VRC::Vec3 min, VRC::Vec3 max, unsigned layer = 0) {
        Entity* e = m_scene->createEntity();
        e->m_layer = layer;
        auto* m = e->addComponent<Mesh>();
        m->setRenderObject(VRC::RenderObject::create({min, max, VRC::Vec3(min.x, max.y, min.z)}, {0, 1, 2}, {}, {}, {}));
        m->setOriginBoundingBox(VRC::BoundingBox(min, max));
        return m;
    }

    const VRC::DataBuffer* uniform(const char* name) const {
        return static_cast<const VRC::DataBuffer*>(m_materials->getUniform(name));
    }
    std::vector<float> floats(const char* name) const {
        const VRC::DataBuffer* u = uniform(name);
        if (!u || !u->getData()) return {};
        const float* f = static_cast<const float*>(u->getData());
        return std::vector<float>(f, f + u->getDataSize() / sizeof(float));
    }
    float single(const char* name) const {
        auto f = floats(name);
        return f.empty() ? NAN : f[0];
    }

    void update() { m_scene->onUpdate(1.0 / 30.0); }

    VRC::SharePtr<Scene> m_scene;
    MaterialSystem* m_materials = nullptr;
    LightSystem* m_lights = nullptr;
};

TEST_F(LightTest, TwoDirectionalLightsFillTwoElementsAndOnlyTheFirstDrivesShadows) {
    auto* first = light<DirectionalLight>();
    auto* second = light<DirectionalLight>();
    first->m_color = VRC::Color(1.0f, 0.5f, 0.25f, 1.0f);
    first->m_intensity = 2.0f;
    first->setShadowEnable(true);
    first->m_shadowBias = 0.01f;
    second->getEntity()->getTransform().setOrientation(VRC::Quat(VRC::Math::PI / 2, VRC::Vec3(0, 1, 0)));
    second->setShadowEnable(true);
    second->m_shadowBias = 0.5f;
    second->m_intensity = 3.0f;
    caster(VRC::Vec3(-1, -1, -1), VRC::Vec3(1, 1, 1));
    update();
    EXPECT_EQ(floats("_LE_DIRECTIONAL_LIGHTS_ENABLED_"), (std::vector<float>{1.0f, 1.0f}));
    EXPECT_EQ(floats("_LE_DIRECTIONAL_LIGHTS_INTENSITY_"), (std::vector<float>{2.0f, 3.0f}));
    const auto colour = floats("_LE_DIRECTIONAL_LIGHTS_COLOR_");
    ASSERT_EQ(colour.size(), 6u);
    EXPECT_EQ(colour[1], 0.5f);
    const auto direction = floats("_LE_DIRECTIONAL_LIGHTS_DIRECTION_");
    ASSERT_EQ(direction.size(), 6u);
    EXPECT_NEAR(direction[2], -1.0f, 1e-6f);  // (0, 0, -1) unturned
    EXPECT_NEAR(direction[3], -1.0f, 1e-6f);  // turned 90 degrees about y: -x
    EXPECT_EQ(single("_LE_DIRECTIONAL_LIGHT0_SHADOW_ENABLED_"), 1.0f);
    EXPECT_EQ(single("_LE_DIRECTIONAL_LIGHT0_SHADOW_BIAS_"), 0.01f);
}

TEST_F(LightTest, RemovingTheOnlyPointLightLeavesZeros) {
    auto* p = light<PointLight>();
    p->setAttenuationRange(4.0f);
    update();
    EXPECT_EQ(floats("_LE_POINT_LIGHTS_ENABLED_"), (std::vector<float>{1.0f}));
    EXPECT_EQ(floats("_LE_POINT_LIGHTS_ATTENUATION_RANGE_INV_"), (std::vector<float>{0.25f}));
    p->getEntity()->removeComponent(PointLight::classTypeStatic());
    update();
    EXPECT_EQ(floats("_LE_POINT_LIGHTS_ENABLED_"), (std::vector<float>{0.0f}));
    EXPECT_EQ(floats("_LE_POINT_LIGHTS_INTENSITY_"), (std::vector<float>{0.0f}));
}

TEST_F(LightTest, ADisabledLightStillWritesItsDirectionAndColour) {
    auto* s = light<SpotLight>();
    s->getEntity()->getTransform().setPosition(VRC::Vec3(1, 2, 3));
    s->getEntity()->getTransform().setOrientation(VRC::Quat(VRC::Math::PI / 2, VRC::Vec3(1, 0, 0)));
    s->m_color = VRC::Color(0.25f, 0.5f, 0.75f, 1.0f);
    s->setEnable(false);
    update();
    EXPECT_EQ(floats("_LE_SPOT_LIGHTS_ENABLED_"), (std::vector<float>{0.0f}));
    EXPECT_EQ(floats("_LE_SPOT_LIGHTS_INTENSITY_"), (std::vector<float>{0.0f}));
    const auto direction = floats("_LE_SPOT_LIGHTS_DIRECTION_");
    ASSERT_EQ(direction.size(), 3u);
    EXPECT_NEAR(direction[1], 1.0f, 1e-6f);  // -z turned +90 degrees about x points up
    EXPECT_EQ(floats("_LE_SPOT_LIGHTS_POSITION_"), (std::vector<float>{1, 2, 3}));
    EXPECT_EQ(floats("_LE_SPOT_LIGHTS_COLOR_"), (std::vector<float>{0.25f, 0.5f, 0.75f}));
    EXPECT_NEAR(floats("_LE_SPOT_LIGHTS_OUTER_ANGLE_COS_")[0], 0.7071068f, 1e-7f);
}

TEST(Lights, SettersAndClones) {
    SpotLight spot;
    EXPECT_NEAR(spot.m_outerAngleCos, 0.7071068f, 1e-7f);
    spot.setOuterAngle(60.0f);
    EXPECT_NEAR(spot.m_outerAngleCos, 0.5f, 1e-6f);
    spot.setInnerAngle(90.0f);
    EXPECT_NEAR(spot.m_innerAngleCos, 0.0f, 1e-6f);
    spot.setAttenuationRange(8.0f);
    EXPECT_EQ(spot.m_inverseRange, 0.125f);
    spot.m_shadowBlurCount = 3;
    spot.m_intensity = 5.0f;
    VRC::SharePtr<Component> copy(spot.clone());
    auto* clone = static_cast<SpotLight*>(copy.get());
    EXPECT_EQ(clone->m_intensity, 5.0f);
    EXPECT_EQ(clone->m_outerAngle, 60.0f);
    EXPECT_EQ(clone->m_inverseRange, 0.125f);
    EXPECT_EQ(clone->m_shadowBlurCount, 0) << "blur settings are not copied";
    QuorRegistry::destroy(copy.get());
}

TEST_F(LightTest, ALayerWithoutCastersWritesShadowEnabledZero) {
    auto* d = light<DirectionalLight>();
    d->setShadowEnable(true);
    Mesh* m = caster(VRC::Vec3(-1, -1, -1), VRC::Vec3(1, 1, 1));
    update();
    EXPECT_EQ(single("_LE_DIRECTIONAL_LIGHT0_SHADOW_ENABLED_"), 1.0f);
    m->m_castShadow = false;
    update();
    EXPECT_EQ(single("_LE_DIRECTIONAL_LIGHT0_SHADOW_ENABLED_"), 0.0f);
    m->m_castShadow = true;
    m->getEntity()->m_layer = 1;
    update();
    EXPECT_EQ(single("_LE_DIRECTIONAL_LIGHT0_SHADOW_ENABLED_"), 0.0f) << "the caster left the layer";
}

TEST_F(LightTest, ALightThatChangedLayerIsRemovedFromTheListHoldingIt) {
    auto* p = light<PointLight>(0);
    update();
    p->getEntity()->m_layer = 2;
    p->getEntity()->removeComponent(PointLight::classTypeStatic());
    ASSERT_NE(m_lights->getSettings(0), nullptr);
    EXPECT_TRUE(m_lights->getSettings(0)->pointLights.empty());
    update();  // would read the deleted light otherwise
}

// Where the light matrix puts the casters' box centre: texture-space z.
float centreDepth(const std::vector<float>& m, VRC::Vec3 c) {
    VRC::Mat4 matrix;
    for (int i = 0; i < 16; ++i) matrix.m[i] = m[i];
    return (matrix * c).z;
}

TEST_F(LightTest, SceneModeAboveOneCentresTheFrustumOnTheCasters) {
    for (int version : {1, 2}) {
        SCOPED_TRACE(version);
        makeScene(version);
        auto* d = light<DirectionalLight>();
        d->setShadowEnable(true);
        caster(VRC::Vec3(2, 2, 2), VRC::Vec3(4, 4, 4));
        update();
        const auto m = floats("_LE_DIRECTIONAL_LIGHT0_MATRIX_");
        ASSERT_EQ(m.size(), 16u);
        EXPECT_EQ(m, floats("_LE_DIRECTIONAL_LIGHT0_SHADOW_MATRIX_"));
        const float r = std::sqrt(12.0f) * 0.5f;
        // Version 2: eye at the centre, near -r and far r.  Version 1: eye r
        // behind the centre along the light, near 1 and far 100.
        const float expected = version > 1 ? 0.5f : 0.5f * ((r - 1.0f) / 99.0f * 2.0f - 1.0f) + 0.5f;
        EXPECT_NEAR(centreDepth(m, VRC::Vec3(3, 3, 3)), expected, 1e-5f);
    }
}

}  // namespace
