// Lights from JSON: the reader's defaults, lines and stops as one table, the
// factory's filling, and a light made from JSON casting its shadow on GL.

#include <gtest/gtest.h>

#include <cjson/cJSON.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/log/VQELog.h"
#include "render_core/testing/LogCapture.h"
#include "second_engine/AssetModule/Config/Light/LightConfig.h"
#include "second_engine/Foundation3DModule/Component/Light.h"
#include "second_engine/Foundation3DModule/Component/LightSystem.h"
#include "second_engine/Foundation3DModule/Component/tests/GlComponentFixture.h"

namespace {

using namespace QuorEngine;

struct Parsed {
    std::vector<std::unique_ptr<LightConfig>> lights;
};

Parsed parse(const std::string& text) {
    cJSON* root = cJSON_Parse(text.c_str());
    EXPECT_TRUE(root) << text;
    Parsed out;
    for (LightConfig* c : LightParser::parse(root)) out.lights.emplace_back(c);
    cJSON_Delete(root);
    return out;
}

TEST(LightParser, APointLightWithOnlyTypeAndColourTakesTheDefaults) {
    calv_test::LogCapture log;
    Parsed p = parse(R"([{"type": "point", "color": [1, 0.5, 0.25, 1]}])");
    ASSERT_EQ(p.lights.size(), 1u);
    const LightConfig& c = *p.lights[0];
    EXPECT_EQ(c.type, LightConfig::POINT);
    EXPECT_FLOAT_EQ(c.color.g, 0.5f);
    EXPECT_EQ(c.intensity, 0.0f);
    EXPECT_EQ(c.attenuationRange, 0.0f);
    EXPECT_EQ(c.shadowResolution.x, 0.0f);
    EXPECT_EQ(c.shadowResolution.y, 0.0f);
    EXPECT_FLOAT_EQ(c.shadowBlurRadius, 1.3f);
    EXPECT_FLOAT_EQ(c.shadowInitStrength, 0.3f);
    EXPECT_FLOAT_EQ(c.shadowEsmConstant, 0.035f);
    EXPECT_FLOAT_EQ(c.direction.z, -1.0f);
    const char* lines[] = {"invalid INTENSITY",       "invalid ATTENUNATION_RANGE", "invalid SHADOW_ENBALE",
                           "invalid SHADOW_BIAS",     "invalid SHADOW_STRENGTH",    "invalid SHADOW_SOFTNESS",
                           "dddd invalid SHADOW_RESOLUTION dddd", "invalid USE_SOFT_SHADOW"};
    EXPECT_EQ(log.count("Calvorine-960 [LightParser "), static_cast<int>(log.count())) << "under the reader's name";
    for (const char* l : lines) EXPECT_EQ(log.count(std::string("LightParser: Error!!! ") + l), 1) << l << log.text();
    EXPECT_EQ(log.count("LightParser: Error!!! invalid SHADOW_BLUR_NUM"), 3) << log.text();
    EXPECT_EQ(log.count(), 11u) << "one line per missing key:\n" << log.text();
    EXPECT_EQ(log.levelOf("invalid INTENSITY"), VQEBasic::VQELog::callbackLevel(3));
}

TEST(LightParser, KeysAndStops) {
    const struct {
        const char* text;
        size_t count;
    } cases[] = {
        {R"([{"type": "point", "color": [1, 1, 1]}])", 0},
        {R"([{"type": "point", "color": [1, 1, 1, 1]}, {"type": "point", "color": [1, 1, 1]}])", 0},
        {R"([{"type": "directional", "color": [1, 1, 1, 1]}])", 0},
        {R"([{"type": 2, "color": [1, 1, 1, 1]}])", 0},
        {R"([{"type": "spot", "color": [1, 1, 1, 1], "inner_angle": 10}])", 0},
        {R"([{"type": "spot", "color": [1, 1, 1, 1], "inner_angle": 10, "outer_angle": 20}])", 1},
        {R"({"type": "point", "color": [1, 1, 1, 1]})", 0},
        {R"([])", 0},
        {R"([{"type": "dir", "color": [1, 1, 1, 1]}, {"type": "point", "color": [0, 0, 0, 1]}])", 2},
    };
    for (const auto& c : cases) EXPECT_EQ(parse(c.text).lights.size(), c.count) << c.text;

    calv_test::LogCapture log;
    Parsed p = parse(R"([{"type": "spot", "color": [1, 1, 1, 1], "inner_angle": 10, "outer_angle": 20,
        "shadow_blur_num": 2.7, "shadow_blur_radius": 2.5, "shadow_resolution": [512], "pos": [1, 2, 3],
        "direction": [0, 1], "intensity": 2, "attenuation_range": 8}])");
    ASSERT_EQ(p.lights.size(), 1u);
    const auto& spot = static_cast<const SpotLightConfig&>(*p.lights[0]);
    EXPECT_EQ(spot.shadowBlurCount, 2);
    EXPECT_FLOAT_EQ(spot.shadowBlurRadius, 2.5f);
    EXPECT_EQ(spot.shadowResolution.x, 512.0f) << "elements of a wrong-length array are still read";
    EXPECT_EQ(spot.shadowResolution.y, 0.0f);
    EXPECT_FLOAT_EQ(spot.position.y, 2.0f);
    EXPECT_FLOAT_EQ(spot.direction.z, -1.0f) << "two numbers are no direction";
    EXPECT_FLOAT_EQ(spot.innerAngle, 10.0f);
    EXPECT_FLOAT_EQ(spot.outerAngle, 20.0f);
    EXPECT_TRUE(log.contains("LightParser: SHADOW_BLUR_NUM 2")) << log.text();
    EXPECT_TRUE(log.contains("LightParser: SHADOW_BLUR_NUM 2.500000")) << log.text();
    EXPECT_TRUE(log.contains("dddd invalid SHADOW_RESOLUTION dddd"));

    log.clear();
    parse(R"([{"type": "spot", "color": [1, 1, 1, 1]}])");
    EXPECT_TRUE(log.contains("LightParser: Error!!! parse spot light error.....")) << log.text();
    parse(R"([{"type": "dir", "color": [1, 1]}])");
    EXPECT_TRUE(log.contains("LightParser: Error!!! parse dir light error....."));

    Parsed dir = parse(R"([{"type": "dir", "color": [1, 1, 1, 1], "shadow_area": "wide",
                            "shadow_frustum_zfar": 50, "shadow_auto_frustum": 1}])");
    ASSERT_EQ(dir.lights.size(), 1u);
    const auto& d = static_cast<const DirectionalLightConfig&>(*dir.lights[0]);
    EXPECT_EQ(d.shadowArea, 0.0f) << "present but not a number";
    EXPECT_EQ(d.shadowNear, 1.0f) << "missing keeps the default";
    EXPECT_EQ(d.shadowFar, 50.0f);
    EXPECT_FALSE(d.autoShadowFrustum);
    EXPECT_EQ(d.cookieSize, 1.0f);
    EXPECT_TRUE(LightParser::parse(nullptr).empty());
    EXPECT_EQ(LightParser::toLightType("dir"), 1);
    EXPECT_EQ(LightParser::toLightType("Dir"), 0);
}

class GlLightFactory : public se3d_test::GlComponentTest {};

TEST_F(GlLightFactory, LightsAreAddedAndFilledByKind) {
    Scene* scene = addScene();
    Parsed p = parse(R"([{"type": "point", "color": [1, 0, 0, 1], "intensity": 3, "attenuation_range": 4,
                          "shadow_blur_num": 5},
                         {"type": "spot", "color": [0, 1, 0, 1], "attenuation_range": 2, "inner_angle": 10,
                          "outer_angle": 60}])");
    ASSERT_EQ(p.lights.size(), 2u);
    auto* point = dynamic_cast<PointLight*>(LightFactory::makeLight(p.lights[0].get(), scene->createEntity("p")));
    ASSERT_TRUE(point);
    EXPECT_EQ(point->m_color.r, 1.0f);
    EXPECT_EQ(point->m_intensity, 3.0f);
    EXPECT_EQ(point->m_attenuationRange, 4.0f);
    EXPECT_FLOAT_EQ(point->m_inverseRange, 0.25f);
    EXPECT_EQ(point->m_shadowBlurCount, 5);
    EXPECT_EQ(point->m_shadowStrength, 0.0f);
    auto* spot = dynamic_cast<SpotLight*>(LightFactory::makeLight(p.lights[1].get(), scene->createEntity("s")));
    ASSERT_TRUE(spot);
    EXPECT_FLOAT_EQ(spot->m_outerAngleCos, 0.5f);
    EXPECT_EQ(LightFactory::makeLight(nullptr, scene->createEntity("n")), nullptr);
    PointLightConfig odd;
    odd.type = 7;
    EXPECT_EQ(LightFactory::makeLight(&odd, scene->createEntity("o")), nullptr);
}

TEST_F(GlLightFactory, ADirectionalLightWithoutAutoFrustumShadowsThroughItsArea) {
    Scene* scene = addScene(1);
    Parsed p = parse(R"([{"type": "dir", "color": [1, 1, 1, 1], "shadow_enabled": true,
                          "shadow_resolution": [64, 64], "shadow_strength": 1, "shadow_auto_frustum": false,
                          "shadow_area": 4, "shadow_frustum_znear": 1, "shadow_frustum_zfar": 20}])");
    ASSERT_EQ(p.lights.size(), 1u);
    Entity* sun = scene->createEntity("sun");
    sun->getTransform().setPosition(VRC::Vec3(0, 0, 5));
    auto* light = dynamic_cast<DirectionalLight*>(LightFactory::makeLight(p.lights[0].get(), sun));
    ASSERT_TRUE(light);
    EXPECT_FALSE(light->m_autoShadowFrustum);
    EXPECT_EQ(light->m_shadowArea, 4.0f);
    VRC::SharePtr<VRC::RenderObject> caster(quad(-0.5f, -0.5f, 0.5f, 0.5f, 0.5f));
    mesh(scene, caster.get(), VRC::BoundingBox(VRC::Vec3(-0.5f, -0.5f, 0.5f), VRC::Vec3(0.5f, 0.5f, 0.5f)))
        ->m_castShadow = true;
    frame();
    auto* u = static_cast<VRC::DataBuffer*>(
        scene->getSystem<MaterialSystem>()->getUniform("_LE_DIRECTIONAL_LIGHT0_MATRIX_"));
    ASSERT_TRUE(u);
    VRC::Mat4 m;
    std::memcpy(m.m, u->getData(), sizeof(m.m));
    // Half the area (2 world units) on either side of the light maps to the map's edges.
    EXPECT_NEAR((m * VRC::Vec3(2, 0, 0)).x, 1.0f, 1e-4f);
    EXPECT_NEAR((m * VRC::Vec3(-2, 0, 0)).x, 0.0f, 1e-4f);
    EXPECT_NEAR((m * VRC::Vec3(0, 1, 0)).y, 0.75f, 1e-4f);
    // Depth runs from the near plane (1 in front of the light at z = 5) to the far plane.
    EXPECT_NEAR((m * VRC::Vec3(0, 0, 4)).z, 0.0f, 1e-4f);
    EXPECT_NEAR((m * VRC::Vec3(0, 0, -15)).z, 1.0f, 1e-4f);
}

}  // namespace
