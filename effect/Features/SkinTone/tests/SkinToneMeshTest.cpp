// The 145-point face-mask mesh: the forehead and border points against
// values worked out by hand, the triangle list, the standard mesh in the
// mask rectangle and the face meshes in clip space; and the fixed faces the
// face features are tested with.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "effect/Features/SkinTone/FaceMaskUtils.h"
#include "effect/Features/SkinTone/SkinToneFilter.h"
#include "effect/Features/SkinTone/parser/SkinToneParser.h"
#include "effect/algorithm/FaceMesh/FaceZV106.h"
#include "effect/algorithm/FixedFace/FixedFaceSource.h"
#include "render_core/core/CBundle.h"

namespace {

using VQE::FixedFace;
using VQE::FixedFaceSource;
using VQE::SkinToneFilter;
using VRC::Vec2;

std::vector<Vec2> meshOf(const FixedFace& face) {
    std::vector<Vec2> mesh(face.points);
    mesh.resize(SkinToneFilter::kMeshPoints);
    SkinToneFilter::addForeheadPoints(mesh);
    SkinToneFilter::addBorderPoints(mesh);
    return mesh;
}

FixedFace syntheticFace() { return FixedFaceSource::syntheticFace(720, 1280, 200.f, Vec2(360.f, 560.f)); }

TEST(SkinToneMesh, PointAsAxisIsAlongAndAcrossTheAxis) {
    const Vec2 o(10.f, 20.f), p(14.f, 23.f);  // d = (4, 3), normal (-3, 4)
    const Vec2 q = VQE::FaceMaskUtils::pointAsAxis(o, p, 0.5f, -0.75f);
    EXPECT_FLOAT_EQ(q.x, 10.f + 2.f + 2.25f);
    EXPECT_FLOAT_EQ(q.y, 20.f + 1.5f - 3.f);
}

TEST(SkinToneMesh, ForeheadAndBorderPointsFollowTheirRules) {
    const std::vector<Vec2> m = meshOf(syntheticFace());
    const Vec2 o((m[0].x + m[74].x) / 2, (m[0].y + m[74].y) / 2);
    const Vec2 p((m[32].x + m[77].x) / 2, (m[32].y + m[77].y) / 2);
    const float dx = p.x - o.x, dy = p.y - o.y;
    // Point 111 (table entry 5 = (0.5, -1.0)) at height 0.75.
    EXPECT_NEAR(m[111].x, o.x + 0.5f * dx + 0.75f * dy, 1e-3);
    EXPECT_NEAR(m[111].y, o.y + 0.5f * dy - 0.75f * dx, 1e-3);
    // Above the brows (smaller y) on an upright face.
    EXPECT_LT(m[111].y, m[43].y);
    // Point 106 = (1.16, -0.45).
    EXPECT_NEAR(m[106].x, o.x + 1.16f * dx + 0.3375f * dy, 1e-3);
    // Border point 117 = p0 + 0.4 (p0 - C), C the mid-point of 43 and 46.
    const Vec2 c((m[43].x + m[46].x) / 2, (m[43].y + m[46].y) / 2);
    EXPECT_NEAR(m[117].x, m[0].x + 0.4f * (m[0].x - c.x), 1e-3);
    EXPECT_NEAR(m[117].y, m[0].y + 0.4f * (m[0].y - c.y), 1e-3);
    EXPECT_NEAR(m[133].x, m[32].x + 0.4f * (m[32].x - c.x), 1e-3);
    // Forehead border points are pushed from landmark 43 itself.
    for (int j = 0; j < 11; ++j) {
        EXPECT_NEAR(m[134 + j].x, m[106 + j].x + 0.4f * (m[106 + j].x - m[43].x), 1e-3) << j;
        EXPECT_NEAR(m[134 + j].y, m[106 + j].y + 0.4f * (m[106 + j].y - m[43].y), 1e-3) << j;
    }
}

TEST(SkinToneMesh, ForeheadCollapsesOntoTheOriginWhenTheAxisIsAPoint) {
    FixedFace face = syntheticFace();
    for (int i : {0, 74, 32, 77}) face.points[static_cast<size_t>(i)] = Vec2(300.f, 400.f);
    const std::vector<Vec2> m = meshOf(face);
    for (int i = 106; i <= 116; ++i) {
        EXPECT_FLOAT_EQ(m[static_cast<size_t>(i)].x, 300.f) << i;
        EXPECT_FLOAT_EQ(m[static_cast<size_t>(i)].y, 400.f) << i;
        EXPECT_TRUE(std::isfinite(m[static_cast<size_t>(134 + i - 106)].x));
    }
}

TEST(SkinToneMesh, TriangleListCoversEveryPointButTwo) {
    std::set<int> used;
    int largest = 0;
    for (int i = 0; i < SkinToneFilter::kTriangleCount * 3; ++i) {
        used.insert(SkinToneFilter::kTriangles[i]);
        largest = std::max<int>(largest, SkinToneFilter::kTriangles[i]);
    }
    EXPECT_EQ(sizeof(SkinToneFilter::kTriangles) / sizeof(SkinToneFilter::kTriangles[0]), 780u);
    EXPECT_EQ(largest, 144);
    EXPECT_EQ(used.size(), 143u);
    EXPECT_EQ(used.count(104), 0u);
    EXPECT_EQ(used.count(105), 0u);
    // First and last triangles as listed.
    EXPECT_EQ(SkinToneFilter::kTriangles[0], 52);
    EXPECT_EQ(SkinToneFilter::kTriangles[2], 33);
    EXPECT_EQ(SkinToneFilter::kTriangles[777], 0);
    EXPECT_EQ(SkinToneFilter::kTriangles[779], 116);
}

TEST(SkinToneMesh, StandardMeshLiesInTheMaskRectangle) {
    VQE::vqe_skin_tone_config_st config;
    const Vec2* s = VQE::FaceZV106::stdFace106();
    for (int i = 0; i < 106; ++i) {
        config.standFaceTexcoordData.push_back(20.f + s[i].x * 200.f);
        config.standFaceTexcoordData.push_back(10.f + s[i].y * 200.f);
    }
    config.maskRectX = 20.0;
    config.maskRectY = 10.0;
    config.maskRectWidth = 200;
    config.maskRectHeight = 200;
    SkinToneFilter filter;
    filter.calculateStandFacePoint(config);
    const auto& uv = filter.getStandardMesh();
    ASSERT_EQ(uv.size(), 145u);
    EXPECT_NEAR(uv[74].x, s[74].x, 1e-5);
    EXPECT_NEAR(uv[74].y, s[74].y, 1e-5);
    // With a square rectangle the derived points are the engine's standard
    // texture table (built the same way on the unit face).
    const auto& table = VQE::FaceZV106::stdFaceTexUV106();
    for (int i = 106; i < 145; ++i) {
        EXPECT_NEAR(uv[static_cast<size_t>(i)].x, table[static_cast<size_t>(i)].x, 1e-5) << i;
        EXPECT_NEAR(uv[static_cast<size_t>(i)].y, table[static_cast<size_t>(i)].y, 1e-5) << i;
    }
    config.maskType = 5;
    filter.calculateStandFacePoint(config);
    EXPECT_TRUE(filter.getStandardMesh().empty());
}

TEST(SkinToneMesh, FaceMeshesAreInClipSpaceOnePerFace) {
    FixedFaceSource source({syntheticFace(), FixedFaceSource::syntheticFace(720, 1280, 100.f, Vec2(200.f, 1000.f))});
    VqeRequirement face;
    face.setAlgorithm(0);
    source.refreshAlgorithm(face);
    VRC::CBundle bundle;
    ASSERT_EQ(source.processWithBuffer(nullptr, 360, 640, 0, 0, bundle, 2.f, 2.f), 0);
    ASSERT_EQ(source.record().face_info.face_count, 2);
    VQE::vqe_skin_tone_config_st config;
    SkinToneFilter filter;
    // Before a frame size is known: no meshes rather than a division by 0.
    filter.calculateDetectFacePoint(source.record().face_info, config);
    EXPECT_TRUE(filter.getFaceMeshes().empty());
    filter.setFrameSize(720, 1280);
    filter.calculateDetectFacePoint(source.record().face_info, config);
    ASSERT_EQ(filter.getFaceMeshes().size(), 2u);
    for (int f = 0; f < 2; ++f) {
        const auto& pts = source.record().face_info.base_infos[f].points_array;
        std::vector<Vec2> pixels(145);
        for (int i = 0; i < 106; ++i) pixels[static_cast<size_t>(i)] = Vec2(pts[i].x, pts[i].y);
        SkinToneFilter::addForeheadPoints(pixels);
        SkinToneFilter::addBorderPoints(pixels);
        const auto& mesh = filter.getFaceMeshes()[static_cast<size_t>(f)];
        ASSERT_EQ(mesh.size(), 145u);
        for (size_t i = 0; i < 145; ++i) {
            EXPECT_NEAR(mesh[i].x, 2.f * pixels[i].x / 720.f - 1.f, 1e-5);
            EXPECT_NEAR(mesh[i].y, 2.f * pixels[i].y / 1280.f - 1.f, 1e-5);
        }
    }
}

// ---- fixed faces ---------------------------------------------------------------

TEST(FixedFaceSource, AstronautFixtureLiesInsideThePhoto) {
    FixedFace face;
    ASSERT_TRUE(FixedFaceSource::loadFaceFile(
        std::string(CALV_SOURCE_DIR) + "/effect/Features/FaceMakeupV2/tests/data/astronaut_face106.json", face));
    EXPECT_EQ(face.width, 512);
    EXPECT_EQ(face.height, 512);
    EXPECT_EQ(face.id, 1);
    ASSERT_EQ(face.points.size(), 106u);
    for (const Vec2& p : face.points) {
        EXPECT_GT(p.x, 0.f);
        EXPECT_LT(p.x, 512.f);
        EXPECT_GT(p.y, 0.f);
        EXPECT_LT(p.y, 512.f);
    }
    EXPECT_LT(face.points[74].x, face.points[77].x);
    EXPECT_FALSE(FixedFaceSource::loadFaceFile(std::string(CALV_SOURCE_DIR) + "/no/such/face.json", face));
}

TEST(FixedFaceSource, SyntheticFaceHasTheAskedEyeDistanceAndRoll) {
    for (float roll : {0.f, 30.f}) {
        const FixedFace f = FixedFaceSource::syntheticFace(720, 1280, 200.f, Vec2(360.f, 560.f), roll);
        const Vec2 a = f.points[74], b = f.points[77];
        EXPECT_NEAR(std::hypot(b.x - a.x, b.y - a.y), 200.f, 1e-2);
        EXPECT_NEAR((a.x + b.x) / 2, 360.f, 1e-2);
        EXPECT_NEAR((a.y + b.y) / 2, 560.f, 1e-2);
        EXPECT_NEAR(std::atan2(b.y - a.y, b.x - a.x) * 180.0 / M_PI,
                    std::atan2(VQE::FaceZV106::stdFace106()[77].y - VQE::FaceZV106::stdFace106()[74].y,
                               VQE::FaceZV106::stdFace106()[77].x - VQE::FaceZV106::stdFace106()[74].x) *
                            180.0 / M_PI -
                        roll,  // the face module's sign: image y points down
                    1e-2);
    }
}

TEST(FixedFaceSource, PublishesOnlyWhileFaceDetectionIsRequired) {
    FixedFace face;
    ASSERT_TRUE(FixedFaceSource::loadFaceFile(
        std::string(CALV_SOURCE_DIR) + "/effect/Features/FaceMakeupV2/tests/data/astronaut_face106.json", face));
    FixedFaceSource source({face});
    VRC::CBundle bundle;
    VQE::FrameTaskInfo task;
    task.bundle = &bundle;
    task.width = 256;
    task.height = 256;
    task.relativeWidth = 4.f;
    task.relativeHeight = 4.f;
    ASSERT_EQ(source.createFrameTask(task), 0);
    EXPECT_FALSE(bundle.ContainsKey("facedetect"));
    std::bitset<128> faceBit;
    faceBit.set(0);
    EXPECT_EQ(source.getAlgorithmResult(faceBit), nullptr);

    task.requirement.setAlgorithm(0);
    ASSERT_EQ(source.createFrameTask(task), 0);
    const auto* record = static_cast<const algorithm_result_face_st*>(bundle.GetHandle("facedetect"));
    ASSERT_EQ(record, &source.record());
    ASSERT_EQ(record->face_info.face_count, 1);
    // Scaled from the 512 x 512 photo to the 1024 x 1024 frame.
    EXPECT_FLOAT_EQ(record->face_info.base_infos[0].points_array[74].x, face.points[74].x * 2.f);
    EXPECT_NEAR(record->face_info.base_infos[0].eye_dist, 2.f * std::hypot(face.points[77].x - face.points[74].x,
                                                                           face.points[77].y - face.points[74].y),
                1e-3);
    EXPECT_EQ(source.getAlgorithmResult(faceBit), record);
    // Display size, once known, wins over the source size.
    source.setDisplayMetric(512, 512);
    ASSERT_EQ(source.createFrameTask(task), 0);
    EXPECT_FLOAT_EQ(record->face_info.base_infos[0].points_array[74].x, face.points[74].x);
}

TEST(FixedFaceSource, FacesBeyondTheRecordsSlotsAreLeftOut) {
    std::vector<FixedFace> faces(12, FixedFaceSource::syntheticFace(720, 1280, 50.f, Vec2(300.f, 300.f)));
    FixedFaceSource source(faces);
    VqeRequirement face;
    face.setAlgorithm(0);
    source.refreshAlgorithm(face);
    VRC::CBundle bundle;
    source.processWithBuffer(nullptr, 720, 1280, 0, 0, bundle, 1.f, 1.f);
    EXPECT_EQ(source.record().face_info.face_count, 10);
}

}  // namespace
