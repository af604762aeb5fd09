// The "FaceDistortion" feature's named intensities and exclusivity, the
// landmark-to-part tables, and the per-frame uniforms the mesh filters
// compute from their items (human and cat layouts).
#include "effect/Features/FaceDistortion/FaceDistortionFeature.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "effect/Features/FaceDistortion/CatFaceDistortionFilter.h"
#include "effect/Features/FaceDistortion/FaceDistortionCoords.h"
#include "effect/Features/FaceDistortion/FaceDistortionFilter.h"
#include "effect/Features/FaceDistortion/FaceMorphFilter.h"
#include "effect/base/FeatureRegisterConfig.h"
#include "effect/base/VQEFeatureFactory.h"
#include "render_core/core/Texture.h"

#include <sys/stat.h>
#include <unistd.h>

namespace VQE {
namespace {

constexpr float kPi = 3.14159265358979f;

std::set<int> partsBelow(FaceDistortionFilter& f, float value) {
    std::set<int> out;
    for (int p = 0; p < VQE_FACE_PART_COUNT; ++p)
        if (std::fabs(f.getPartIntensity(static_cast<vqe_face_part>(p)) - value) < 1e-6f) out.insert(p);
    return out;
}

TEST(FaceDistortionFeature, NamedIntensitiesReachTheirParts) {
    struct Case {
        const char* name;
        std::set<int> parts;
    };
    const Case cases[] = {
        {"FaceDistortionEyeIntensity", {0, 1}},       {"FaceDistortionCheekIntensity", {6, 7, 8}},
        {"FaceDistortionBrowIntensity", {2, 3}},      {"FaceDistortionMouthIntensity", {5}},
        {"FaceDistortionNoseIntensity", {4}},         {"FaceDistortionJawIntensity", {8}},
        {"FaceDistortionLeftEyeIntensity", {0}},      {"FaceDistortionRightEyeIntensity", {1}},
        {"FaceDistortionLeftCheekIntensity", {6}},    {"FaceDistortionRightCheekIntensity", {7}},
        {"FaceDistortionLeftBrowIntensity", {2}},     {"FaceDistortionRightBrowIntensity", {3}},
        {"SomethingElse", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FaceDistortionFeature feature;
        auto* filter = new FaceDistortionFilter();
        feature.attachProtocol(filter);
        EXPECT_EQ(feature.setIntensity(c.name, 0.25f), 0);
        EXPECT_EQ(partsBelow(*filter, 0.25f), c.parts);
        float value = -1.f;
        if (c.parts.empty()) {
            EXPECT_EQ(feature.getIntensity(c.name, value), -1);
        } else {
            EXPECT_EQ(feature.getIntensity(c.name, value), 0);
            EXPECT_FLOAT_EQ(value, 0.25f);
        }
        EXPECT_FLOAT_EQ(filter->getTransitionIntensity(), 1.f);
    }
}

TEST(FaceDistortionFeature, AllGoesThroughTheTransitionAndIsNotReadBack) {
    FaceDistortionFeature feature;
    auto* filter = new FaceDistortionFilter();
    feature.attachProtocol(filter);
    EXPECT_EQ(feature.setIntensity("FaceDistortionAll", 0.5f), 0);
    EXPECT_FLOAT_EQ(filter->getTransitionIntensity(), 0.5f);
    float value = 0.f;
    EXPECT_EQ(feature.getIntensity("FaceDistortionAll", value), -1);

    // Every slot's intensity is halved.
    std::vector<VRC::Vec2> points(106, VRC::Vec2(300.f, 400.f));
    points[104] = VRC::Vec2(250.f, 380.f);
    points[105] = VRC::Vec2(350.f, 380.f);
    FaceDistortionMeshFilter::MeshFace face;
    face.points = points.data();
    face.pointCount = 106;
    vqe_face_distortion_item_st item;
    item.type = 1;
    item.pos = 74;
    item.scale = 1.f;
    item.radiusX = item.radiusY = 2.f;
    FaceDistortionUniforms u;
    filter->computeUniforms({face}, {item, item}, 720.f, 1280.f, u);
    EXPECT_FLOAT_EQ(u.intensitys[0], 0.5f);
    EXPECT_FLOAT_EQ(u.intensitys[1], 0.5f);
}

TEST(FaceDistortionFeature, WithoutADistortionFilterNothingApplies) {
    FaceDistortionFeature feature;
    float value = 0.f;
    EXPECT_EQ(feature.setIntensity("FaceDistortionEyeIntensity", 0.5f), -1);
    EXPECT_EQ(feature.getIntensity("FaceDistortionEyeIntensity", value), -1);
    feature.attachProtocol(new FaceMorphFilter());
    EXPECT_EQ(feature.setIntensity("FaceDistortionEyeIntensity", 0.5f), -1);
    EXPECT_EQ(feature.getIntensity("FaceDistortionEyeIntensity", value), -1);
}

TEST(FaceDistortionFeature, ExclusionZeroesAndLiftingRestoresTheLastValue) {
    FaceDistortionFeature feature;
    auto* filter = new FaceDistortionFilter();
    feature.attachProtocol(filter);
    feature.setIntensity("FaceDistortionEyeIntensity", 0.8f);
    feature.setIntensity("FaceDistortionNoseIntensity", 0.6f);
    feature.setExclusive("FaceDistortionEyeIntensity", true);
    EXPECT_FLOAT_EQ(filter->getPartIntensity(VQE_FACE_PART_LEFT_EYE), 0.f);
    EXPECT_FLOAT_EQ(filter->getPartIntensity(VQE_FACE_PART_RIGHT_EYE), 0.f);
    // Set while excluded: remembered, not applied.
    EXPECT_EQ(feature.setIntensity("FaceDistortionEyeIntensity", 0.3f), 0);
    EXPECT_FLOAT_EQ(filter->getPartIntensity(VQE_FACE_PART_LEFT_EYE), 0.f);
    feature.setExclusive("FaceDistortionEyeIntensity", false);
    EXPECT_FLOAT_EQ(filter->getPartIntensity(VQE_FACE_PART_LEFT_EYE), 0.3f);

    feature.setExclusive("FaceDistortionEyeIntensity", true);
    feature.setExclusive("FaceDistortionNoseIntensity", true);
    EXPECT_FLOAT_EQ(filter->getPartIntensity(VQE_FACE_PART_NOSE), 0.f);
    feature.clearExclusive();
    EXPECT_FLOAT_EQ(filter->getPartIntensity(VQE_FACE_PART_LEFT_EYE), 0.3f);
    EXPECT_FLOAT_EQ(filter->getPartIntensity(VQE_FACE_PART_NOSE), 0.6f);
    EXPECT_FALSE(feature.getExclusive("FaceDistortionEyeIntensity"));
}

TEST(FaceDistortionParts, LandmarkTables) {
    struct Case {
        int landmark;
        vqe_face_part human;
        vqe_face_part cat;
    };
    const Case cases[] = {
        {0, VQE_FACE_PART_LEFT_CHEEK, VQE_FACE_PART_LEFT_CHEEK},  {6, VQE_FACE_PART_LEFT_CHEEK, VQE_FACE_PART_LEFT_CHEEK},
        {7, VQE_FACE_PART_LEFT_CHEEK, VQE_FACE_PART_JAW},         {9, VQE_FACE_PART_LEFT_CHEEK, VQE_FACE_PART_JAW},
        {10, VQE_FACE_PART_JAW, VQE_FACE_PART_RIGHT_CHEEK},       {23, VQE_FACE_PART_JAW, VQE_FACE_PART_OTHER},
        {24, VQE_FACE_PART_RIGHT_CHEEK, VQE_FACE_PART_OTHER},     {32, VQE_FACE_PART_RIGHT_CHEEK, VQE_FACE_PART_OTHER},
        {33, VQE_FACE_PART_LEFT_BROW, VQE_FACE_PART_OTHER},       {67, VQE_FACE_PART_LEFT_BROW, VQE_FACE_PART_LEFT_EYE},
        {38, VQE_FACE_PART_RIGHT_BROW, VQE_FACE_PART_OTHER},      {71, VQE_FACE_PART_RIGHT_BROW, VQE_FACE_PART_LEFT_EYE},
        {43, VQE_FACE_PART_NOSE, VQE_FACE_PART_OTHER},            {81, VQE_FACE_PART_NOSE, VQE_FACE_PART_RIGHT_EYE},
        {80, VQE_FACE_PART_NOSE, VQE_FACE_PART_LEFT_EYE},         {74, VQE_FACE_PART_LEFT_EYE, VQE_FACE_PART_RIGHT_EYE},
        {104, VQE_FACE_PART_LEFT_EYE, VQE_FACE_PART_OTHER},       {77, VQE_FACE_PART_RIGHT_EYE, VQE_FACE_PART_RIGHT_EYE},
        {105, VQE_FACE_PART_RIGHT_EYE, VQE_FACE_PART_OTHER},      {84, VQE_FACE_PART_MOUTH, VQE_FACE_PART_OTHER},
        {103, VQE_FACE_PART_MOUTH, VQE_FACE_PART_OTHER},          {78, VQE_FACE_PART_OTHER, VQE_FACE_PART_RIGHT_EYE},
        {82, VQE_FACE_PART_OTHER, VQE_FACE_PART_OTHER},           {-1, VQE_FACE_PART_OTHER, VQE_FACE_PART_OTHER},
        {106, VQE_FACE_PART_OTHER, VQE_FACE_PART_OTHER},          {64, VQE_FACE_PART_LEFT_BROW, VQE_FACE_PART_LEFT_EYE},
        {72, VQE_FACE_PART_LEFT_EYE, VQE_FACE_PART_RIGHT_EYE},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(getFacePart(c.landmark), c.human) << c.landmark;
        EXPECT_EQ(getCatFacePart(c.landmark), c.cat) << c.landmark;
    }
}

TEST(FaceDistortionCoords, GridOfTwoTrianglesPerCell) {
    const std::vector<float>& v = FaceDistortionCoords::getFaceDistortionCoords();
    ASSERT_EQ(v.size(), 30000u);
    // Cell (i = 1, j = 2): a = 0.02, b = 0.04, c = 0.04, d = 0.06.
    const size_t cell = (1 * 50 + 2) * 12;
    const float expected[12] = {0.02f, 0.04f, 0.04f, 0.04f, 0.02f, 0.06f, 0.04f, 0.04f, 0.02f, 0.06f, 0.04f, 0.06f};
    for (int k = 0; k < 12; ++k) EXPECT_FLOAT_EQ(v[cell + k], expected[k]) << k;
    EXPECT_FLOAT_EQ(v[v.size() - 1], 1.f);
    EXPECT_EQ(&v, &FaceDistortionCoords::getFaceDistortionCoords());
}

std::vector<VRC::Vec2> facePoints(int count, VRC::Vec2 a, VRC::Vec2 b, int ia, int ib) {
    std::vector<VRC::Vec2> p(static_cast<size_t>(count), VRC::Vec2(200.f, 500.f));
    p[static_cast<size_t>(ia)] = a;
    p[static_cast<size_t>(ib)] = b;
    return p;
}

TEST(FaceDistortionUniforms, HumanSlotFollowsTheFaceFrame) {
    const float W = 720.f, H = 1280.f;
    std::vector<VRC::Vec2> p = facePoints(106, VRC::Vec2(300.f, 600.f), VRC::Vec2(400.f, 600.f), 104, 105);
    p[46] = VRC::Vec2(360.f, 700.f);
    FaceDistortionMeshFilter::MeshFace face{p.data(), 106, 20.f, 0u};
    vqe_face_distortion_item_st shift;
    shift.type = 2;
    shift.pos = 46;
    shift.angle = 90;
    shift.offsetX = 0.5f;
    shift.offsetY = -1.f;
    shift.radiusX = 3.f;
    shift.radiusY = 4.f;
    shift.scale = 0.8f;
    shift.min = 0.1f;
    shift.max = 0.7f;
    vqe_face_distortion_item_st zoom = shift;
    zoom.type = 1;
    zoom.pos = 46;
    FaceDistortionFilter filter;
    filter.setIntensity(VQE_FACE_PART_NOSE, 0.4f);
    FaceDistortionUniforms u;
    filter.computeUniforms({face}, {shift, zoom}, W, H, u);
    const float K = 100.f * 0.2f / W;
    const float r = 20.f * kPi / 180.f;
    EXPECT_EQ(u.counts[0], 20);
    EXPECT_EQ(u.counts[1], 0);
    EXPECT_FLOAT_EQ(u.aspectRatio, H / W);
    EXPECT_NEAR(u.faceRoll[0], r, 1e-6);
    EXPECT_NEAR(u.radius[0].x, 3.f * K, 1e-7);
    EXPECT_NEAR(u.radius[0].y, 4.f * K, 1e-7);
    EXPECT_NEAR(u.scales[0], 0.8f * K * 0.5f, 1e-7);
    EXPECT_NEAR(u.scales[1], 0.8f * 0.04f, 1e-7);
    EXPECT_NEAR(u.centers[0].x, 360.f / W + 3.f * K * (0.5f * std::cos(r) - std::sin(r)), 1e-6);
    const float wide = 16.f / 9.f;
    EXPECT_NEAR(u.centers[0].y, 700.f / H + 0.5f * 4.f * K * (-std::cos(r) - 0.5f * std::sin(r)) * wide * wide / (H / W),
                1e-5);
    EXPECT_NEAR(u.angles[0], kPi / 2.f - r, 1e-6);
    EXPECT_FLOAT_EQ(u.mins[0], 0.1f);
    EXPECT_FLOAT_EQ(u.maxs[0], 0.7f);
    EXPECT_EQ(u.types[0], 2);
    EXPECT_FLOAT_EQ(u.intensitys[0], 0.4f);
    // Slots past the list stay empty.
    EXPECT_EQ(u.types[2], 0);
    EXPECT_FLOAT_EQ(u.scales[2], 0.f);

    // A face without eye distance gets no slots (no division by zero).
    std::vector<VRC::Vec2> flat(106, VRC::Vec2(10.f, 10.f));
    FaceDistortionMeshFilter::MeshFace none{flat.data(), 106, 0.f, 0u};
    filter.computeUniforms({none}, {shift}, W, H, u);
    EXPECT_EQ(u.counts[0], 0);
    EXPECT_FLOAT_EQ(u.scales[0], 0.f);
}

TEST(FaceDistortionUniforms, CatEyeItemsFollowTheirEyeAndOnlyTwentyItemsCount) {
    const float W = 720.f, H = 1280.f;
    std::vector<VRC::Vec2> p = facePoints(82, VRC::Vec2(300.f, 600.f), VRC::Vec2(420.f, 600.f), 80, 81);
    FaceDistortionMeshFilter::MeshFace face{p.data(), 82, 0.f, 0u};
    std::vector<vqe_face_distortion_item_st> items(25);
    for (size_t i = 0; i < items.size(); ++i) {
        items[i].type = 1;
        items[i].pos = i == 1 ? 81 : 80;
        items[i].scale = static_cast<float>(i + 1);
        items[i].radiusX = items[i].radiusY = 2.f;
        items[i].offsetY = 1.f;
    }
    CatFaceDistortionFilter cat;
    cat.setIntensity(VQE_FACE_PART_LEFT_EYE, 0.3f);
    cat.setIntensity(VQE_FACE_PART_RIGHT_EYE, 0.7f);
    FaceDistortionUniforms u;
    cat.computeUniforms({face, face}, items, W, H, u);
    EXPECT_FLOAT_EQ(u.intensitys[0], 0.3f);
    EXPECT_FLOAT_EQ(u.intensitys[1], 0.7f);
    const float K = 120.f * 0.2f / W;
    EXPECT_NEAR(u.radius[0].x, 2.f * K, 1e-7);
    // The cat's vertical offset uses H / W.
    EXPECT_NEAR(u.centers[0].y, 600.f / H + 0.5f * (H / W) * 2.f * K, 1e-6);
    // Items 21 to 25 are not used: the second face starts again at item 1.
    EXPECT_EQ(u.counts[0], 20);
    EXPECT_EQ(u.counts[1], 20);
    EXPECT_FLOAT_EQ(u.scales[19], 20.f * 0.04f);
    EXPECT_FLOAT_EQ(u.scales[20], 1.f * 0.04f);
    EXPECT_FLOAT_EQ(u.scales[39], 20.f * 0.04f);
    // The cat filter has no transition; the eye pair call sets parts 0 and 1.
    cat.setIntensity(0.5f, 0.2f);
    EXPECT_FLOAT_EQ(cat.getPartIntensity(VQE_FACE_PART_RIGHT_EYE), 0.5f);
    EXPECT_FLOAT_EQ(cat.getPartIntensity(VQE_FACE_PART_JAW), 0.2f);
}

}  // namespace
}  // namespace VQE

namespace VQE {
namespace {

// A package per filter type, through the registered factories.
TEST(FaceDistortionFeature, PackagesBuildTheFilterTheirTypeNames) {
    FeatureRegisterConfig::registerFeatures();
    const std::string root = ::testing::TempDir() + "fdpackages_" + std::to_string(::getpid()) + "/";
    ::mkdir(root.c_str(), 0755);
    struct Case {
        const char* type;
        bool isMesh;
    };
    for (const Case& c : {Case{"FaceDistortionCat", true}, Case{"FaceDistortionHonest", false}}) {
        SCOPED_TRACE(c.type);
        std::ofstream(root + "content.json")
            << "{\"tag\": \"t\", \"content\": {\"type\": \"" << c.type << "\", \"path\": \"d.json\"}}";
        std::ofstream(root + "d.json") << R"({"distortions": []})";
        std::unique_ptr<VQEBaseFeature> feature(VQEFeatureFactory::createFeature(FaceDistortionFeature::FEATURE_TYPE));
        ASSERT_TRUE(dynamic_cast<FaceDistortionFeature*>(feature.get()));
        ASSERT_EQ(feature->initWithFile(root), 0);
        if (c.isMesh) {
            EXPECT_TRUE(dynamic_cast<CatFaceDistortionFilter*>(feature->getRenderProtocol()));
        } else {
            EXPECT_TRUE(dynamic_cast<FaceMorphFilter*>(feature->getRenderProtocol()));
        }
        EXPECT_EQ(feature->initWithConfig(nullptr), -1);
    }
    std::remove((root + "content.json").c_str());
    std::remove((root + "d.json").c_str());
    ::rmdir(root.c_str());

    std::unique_ptr<VQEBaseFeature> feature(VQEFeatureFactory::createFeature(FaceDistortionFeature::FEATURE_TYPE));
    ASSERT_EQ(feature->initWithFile(std::string(CALV_SOURCE_DIR) +
                                    "/effect/Features/FaceDistortion/resources/FaceDistortionExample/"),
              0);
    auto* filter = dynamic_cast<FaceDistortionFilter*>(feature->getRenderProtocol());
    ASSERT_TRUE(filter);
    auto* record = dynamic_cast<const vqe_filter_face_distortion_st*>(filter->getParam());
    ASSERT_TRUE(record);
    EXPECT_EQ(record->items.size(), 5u);
    EXPECT_TRUE(record->trigger);
}

}  // namespace
}  // namespace VQE
