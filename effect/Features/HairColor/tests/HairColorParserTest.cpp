// The hair colour package reader and the filter's layout helpers:
// colours, defaults, refused fills and names, the smoothing average, the
// corner order of each mask rotation and the yaw widening.
#include <cjson/cJSON.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "effect/Features/HairColor/HairColorFeature.h"
#include "effect/Features/HairColor/HairColorFilter.h"
#include "effect/Features/HairColor/parser/HairColorParser.h"
#include "effect/base/FeatureRegisterConfig.h"
#include "effect/base/VQEFeatureFactory.h"
#include "effect/effect_framework/protocol/ParserFactory.h"
#include "effect/effect_framework/protocol/VQEFilterFactory.h"

namespace VQE {
namespace {

struct Parsed {
    bool ok = false;
    std::unique_ptr<vqe_filter_haircolor_st> record;
};

Parsed parse(const char* json) {
    HairColorParser parser;
    parser.setResourceDir("/pkg/hair/");
    Parsed p;
    p.record = std::make_unique<vqe_filter_haircolor_st>();
    cJSON* content = cJSON_Parse(json);
    p.ok = parser.parseContent(content, p.record.get());
    cJSON_Delete(content);
    return p;
}

TEST(HairColorParserTest, ColoursAreHexStringsAndOtherElementsAreSkipped) {
    const Parsed p = parse(R"({"fill": {"type": 0, "color": [12, "FF8000", true, "#000010"]}})");
    ASSERT_TRUE(p.ok);
    ASSERT_TRUE(p.record->fill);
    const auto& colors = p.record->fill->colors;
    ASSERT_EQ(colors.size(), 2u);
    EXPECT_FLOAT_EQ(colors[0].r, 1.0f);
    EXPECT_NEAR(colors[0].g, 0.502f, 0.001f);
    EXPECT_FLOAT_EQ(colors[0].b, 0.0f);
    EXPECT_FLOAT_EQ(colors[0].a, 1.0f);
    EXPECT_NEAR(colors[1].b, 16.f / 255.f, 1e-6f);
}

TEST(HairColorParserTest, FillKeysAndTheirDefaults) {
    struct Case {
        const char* json;
        bool ok;
        bool hasFill;
        int type;
        float strength;
        bool followFace, stretchY;
        const char* templatePath;
    } cases[] = {
        {R"({})", true, false, 0, 0.f, false, false, ""},
        {R"({"fill": {"type": 0, "color": []}})", true, true, 0, 0.5f, false, false, ""},
        {R"({"fill": {"type": 1, "colorTemplate": "t.png", "strength": 0.8, "followFace": true, "stretchY": true}})",
         true, true, 1, 0.8f, true, true, "/pkg/hair/t.png"},
        {R"({"fill": {"type": 2}})", true, true, 2, 0.5f, false, false, ""},
        {R"({"fill": {"color": ["FF0000"]}})", false, false, 0, 0.f, false, false, ""},
        {R"({"fill": {"type": "0", "color": ["FF0000"]}})", false, false, 0, 0.f, false, false, ""},
        {R"({"fill": {"type": 0}})", false, false, 0, 0.f, false, false, ""},
        {R"({"fill": {"type": 1, "colorTemplate": "../t.png"}})", false, false, 0, 0.f, false, false, ""},
        {R"({"fill": {"type": 1, "colorTemplate": "/etc/t.png"}})", false, false, 0, 0.f, false, false, ""},
    };
    for (const Case& c : cases) {
        const Parsed p = parse(c.json);
        EXPECT_EQ(p.ok, c.ok) << c.json;
        EXPECT_EQ(p.record->fill != nullptr, c.hasFill) << c.json;
        if (!p.record->fill) continue;
        EXPECT_EQ(p.record->fill->type, c.type) << c.json;
        EXPECT_FLOAT_EQ(p.record->fill->strength, c.strength) << c.json;
        EXPECT_EQ(p.record->fill->followFace, c.followFace) << c.json;
        EXPECT_EQ(p.record->fill->stretchY, c.stretchY) << c.json;
        EXPECT_EQ(p.record->fill->colorTemplate, c.templatePath) << c.json;
    }
}

TEST(HairColorParserTest, RefusesMissingInputAndOtherRecords) {
    HairColorParser parser;
    vqe_filter_haircolor_st record;
    EXPECT_FALSE(parser.parseContent(nullptr, &record));
    cJSON* content = cJSON_Parse("{}");
    vqe_base_filter_st other;
    EXPECT_FALSE(parser.parseContent(content, &other));
    EXPECT_FALSE(parser.parseContent(content, nullptr));
    cJSON_Delete(content);
}

TEST(HairColorLayout, SmoothingAveragesOldestFirst) {
    struct Case {
        std::vector<float> samples;
        float average;
    } cases[] = {
        {{}, 0.f},
        {{0.f, 0.f, 1.f}, 0.4f},
        {{1.f, 1.f, 1.f}, 1.f},
        {{1.f, 0.f}, 0.6f},
        // The sixth sample pushes the first out: 0, 0, 0, 0, 1 remain.
        {{5.f, 0.f, 0.f, 0.f, 0.f, 1.f}, 0.4f},
    };
    for (const Case& c : cases) {
        HairColorFilter::ExponentialSmoothData<float> s;
        for (float v : c.samples) s.add(v);
        EXPECT_NEAR(s.getAverage(), c.average, 1e-6f) << c.samples.size();
        EXPECT_LE(s.samples.size(), 5u);
    }
    HairColorFilter::ExponentialSmoothData<VRC::Vec3> v;
    v.add(VRC::Vec3(0.f, 10.f, 0.f));
    v.add(VRC::Vec3(1.f, 0.f, 0.f));
    EXPECT_NEAR(v.getAverage().x, 0.4f, 1e-6f);
    EXPECT_NEAR(v.getAverage().y, 6.f, 1e-5f);
}

TEST(HairColorLayout, CornersOfEachRotation) {
    using V = VRC::Vec2;
    const float a = 0.1f, b = 0.9f, c = 0.2f, d = 0.7f;
    struct Case {
        int rotation;
        V corners[4];
    } cases[] = {
        {0, {V(a, c), V(b, c), V(a, d), V(b, d)}}, {1, {V(a, d), V(a, c), V(b, d), V(b, c)}},
        {2, {V(b, d), V(a, d), V(b, c), V(a, c)}}, {3, {V(b, c), V(b, d), V(a, c), V(a, d)}},
        {7, {V(a, c), V(b, c), V(a, d), V(b, d)}}, {-1, {V(a, c), V(b, c), V(a, d), V(b, d)}},
    };
    for (const Case& k : cases) {
        const HairColorFilter::QuadUV q = HairColorFilter::getUV(k.rotation, a, b, c, d);
        for (int i = 0; i < 4; ++i) {
            EXPECT_FLOAT_EQ(q.corner[i].x, k.corners[i].x) << k.rotation << " corner " << i;
            EXPECT_FLOAT_EQ(q.corner[i].y, k.corners[i].y) << k.rotation << " corner " << i;
        }
    }
}

TEST(HairColorLayout, EyeVectorWidensOnlyBeyondTwentyDegreesOfYaw) {
    const VRC::Vec2 eye(50.f, 4.f);
    const float width = 500.f;
    struct Case {
        float yaw;
        float factor;
    } cases[] = {{0.f, 1.f}, {20.f, 1.f}, {-20.f, 1.f}, {50.f, 1.25f}, {80.f, 2.f}, {-80.f, 2.f}};
    for (const Case& c : cases) {
        const VRC::Vec2 e = HairColorFilter::layoutEyeVector(eye, 0.f, c.yaw, width);
        EXPECT_NEAR(e.x, 50.f * 20.f / width * c.factor, 1e-5f) << c.yaw;
        EXPECT_NEAR(e.y, 4.f * 20.f / width * c.factor, 1e-5f) << c.yaw;
    }
    // Roll turns the vector: 90 degrees takes x onto y.
    const VRC::Vec2 turned = HairColorFilter::layoutEyeVector(VRC::Vec2(10.f, 0.f), 90.f, 0.f, 20.f);
    EXPECT_NEAR(turned.x, 0.f, 1e-5f);
    EXPECT_NEAR(std::fabs(turned.y), 10.f, 1e-5f);
}

TEST(HairColorLayout, PowerOfTwo) {
    for (unsigned x : {1u, 2u, 64u, 1024u}) EXPECT_TRUE(HairColorFilter::isPowerOfTwo(x)) << x;
    for (unsigned x : {3u, 96u, 1000u}) EXPECT_FALSE(HairColorFilter::isPowerOfTwo(x)) << x;
}

TEST(HairColorFeatureTest, RegisteredWithParserAndFilter) {
    FeatureRegisterConfig::registerFeatures();
    std::unique_ptr<VQEBaseFeature> feature(VQEFeatureFactory::createFeature("HairColor"));
    ASSERT_TRUE(dynamic_cast<HairColorFeature*>(feature.get()));
    EXPECT_EQ(feature->getType(), "HairColor");
    EXPECT_EQ(feature->initWithConfig(nullptr), -1);
    std::unique_ptr<BaseParser> parser(ParserFactory::getParser("HairColor"));
    ASSERT_TRUE(dynamic_cast<HairColorParser*>(parser.get()));
    std::unique_ptr<vqe_protocol_param_st> record(parser->createProtocol());
    EXPECT_EQ(record->filterType, "HairColor");
    std::unique_ptr<VQEFilter> filter(VQEFilterFactory::createFilter("HairColor"));
    ASSERT_TRUE(dynamic_cast<HairColorFilter*>(filter.get()));
    EXPECT_EQ(filter->checkResExistOrLoaded(), 256);
}

}  // namespace
}  // namespace VQE
