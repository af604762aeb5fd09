// The tracked points of 2D sticker V3 clip instances: target order, the point
// kinds, id slots, the gender filter, the pair swap, scales, roll and the
// lost-target test, on detection records placed in the frame bundle.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "effect/Features/2DStickerV3/filter/Sticker2DV3TrackingPoints.h"
#include "effect/Features/2DStickerV3/tests/StickerV3TestSupport.h"
#include "effect/effect_framework/algorithm/AlgorithmResultArScan.h"
#include "effect/effect_framework/algorithm/AlgorithmResultExpression.h"
#include "effect/effect_framework/algorithm/AlgorithmResultFace.h"
#include "effect/effect_framework/algorithm/AlgorithmResultHand.h"
#include "effect/effect_framework/algorithm/AlgorithmResultJoint.h"
#include "effect/effect_framework/algorithm/AlgorithmResultLicensePlate.h"
#include "effect/effect_framework/algorithm/AlgorithmResultObjectDetect.h"
#include "effect/effect_framework/algorithm/AlgorithmResultPetFace.h"

namespace VQE {
namespace {

constexpr float kW = 400.f, kH = 200.f;

using sticker_v3_test::clipOf;
using sticker_v3_test::pointOf;
using sticker_v3_test::setPosition;

class Sticker2DV3TrackingPointsTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_bundle.SetInt("display_width", int(kW));
        m_bundle.SetInt("display_height", int(kH));
        m_bundle.SetInt("frameOrient", 0);
    }
    // A face whose rectangle starts at x and whose landmark n is (x + n, y).
    void addFace(int x, int y, int id, float roll = 0.f) {
        AIFaceInfoBase& f = m_faces.face_info.base_infos[m_faces.face_info.face_count++];
        f.rect = {x, y, x + 20, y + 30};
        for (int n = 0; n < 106; ++n) f.points_array[n] = {float(x + n), float(y)};
        f.id = id;
        f.roll = roll;
        m_bundle.SetHandle("facedetect", &m_faces);
    }
    void addHand(int x, int y) {
        HandInfo& h = m_hands.hands[m_hands.hand_count++].info;
        h.rect = {x, y, x + 10, y + 10};
        for (int n = 0; n < 22; ++n) h.key_points[n] = {float(x + n), float(y), true};
        m_bundle.SetHandle("handdetect", &m_hands);
    }
    void use(const vqe_2dsticker_v3_clip_st& clip) {
        m_param.parts["e"].name = "e";
        m_param.parts["e"].clips["c"] = clip;
        m_tracker = std::make_unique<Sticker2DV3TrackingPoints>(m_bundle, &m_param);
    }
    // Point 0 of instance `instance` of value v, or nullopt-like: valid false.
    vqe_relation_info_st place(int32_t v, int32_t instance = 0, bool* ok = nullptr) {
        m_tracker->update(m_bundle);
        vqe_relation_info_st info;
        const bool placed = m_tracker->calculateRelationInfo("e", "c", v, info, instance);
        if (ok) *ok = placed;
        return info;
    }

    VRC::CBundle m_bundle;
    algorithm_result_face_st m_faces;
    algorithm_result_hand_st m_hands;
    vqe_filter_2dsticker_v3_st m_param;
    std::unique_ptr<Sticker2DV3TrackingPoints> m_tracker;
};

TEST_F(Sticker2DV3TrackingPointsTest, TwoFacesInDetectionOrderAndLeftRightOrder) {
    addFace(300, 10, 1);  // right face detected first
    addFace(100, 10, 2);
    for (int order : {0, 1}) {
        SCOPED_TRACE(order);
        vqe_2dsticker_v3_clip_st c = clipOf(STICKER_V3_FACE106, 1, {0, 1});
        c.transformParams.relationRefOrder = order;
        setPosition(c, 0, pointOf("face106", 0, "0"));
        use(c);
        const float first = place(0).point[0].screenPoint.x * kW;
        const float second = place(1).point[0].screenPoint.x * kW;
        EXPECT_FLOAT_EQ(first, order == 0 ? 300.f : 100.f);
        EXPECT_FLOAT_EQ(second, order == 0 ? 100.f : 300.f);
    }
}

TEST_F(Sticker2DV3TrackingPointsTest, PointKindsOfTheFace) {
    addFace(100, 50, 1);
    struct Row {
        const char* idx;
        bool ok;
        VRC::Vec2 pixels;
    } rows[] = {
        {"topleft", true, {100, 50}},    {"topright", true, {120, 50}}, {"bottomleft", true, {100, 80}},
        {"bottomright", true, {120, 80}}, {"46", true, {146, 50}},      {"105", true, {205, 50}},
        {"106", false, {}},               {"x", true, {100, 50}},  // not digits: landmark 0
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.idx);
        vqe_2dsticker_v3_clip_st c = clipOf(STICKER_V3_FACE106, 1);
        setPosition(c, 0, pointOf("face106", 0, row.idx), {0.5f, 0.5f});
        use(c);
        bool ok = false;
        vqe_relation_info_st info = place(0, 0, &ok);
        EXPECT_EQ(ok, row.ok);
        EXPECT_EQ(info.point[0].valid, row.ok);
        if (row.ok) {
            EXPECT_FLOAT_EQ(info.point[0].screenPoint.x, row.pixels.x / kW);
            EXPECT_FLOAT_EQ(info.point[0].screenPoint.y, row.pixels.y / kH);
            EXPECT_EQ(info.point[0].anchor, VRC::Vec2(0.5f, 0.5f));
        }
    }
}

TEST_F(Sticker2DV3TrackingPointsTest, WeightedSumOfPoints) {
    addFace(100, 50, 1);
    vqe_2dsticker_v3_clip_st c = clipOf(STICKER_V3_FACE106, 1);
    setPosition(c, 0, pointOf("face106", 0, "0", 0.5f));
    setPosition(c, 0, pointOf("face106", 0, "10", 0.5f));
    use(c);
    EXPECT_FLOAT_EQ(place(0).point[0].screenPoint.x, 105.f / kW);
}

TEST_F(Sticker2DV3TrackingPointsTest, MissingTargetsAndFallbacks) {
    vqe_2dsticker_v3_clip_st c = clipOf(STICKER_V3_FACE106, 1);
    setPosition(c, 0, pointOf("face106", 0, "0"));
    use(c);
    bool ok = true;
    place(0, 0, &ok);
    EXPECT_FALSE(ok) << "no face record";
    algorithm_result_face_st fake;
    fake.face_info.face_count = 1;
    fake.face_info.base_infos[0].points_array[0] = {40.f, 20.f};
    m_bundle.SetHandle("fake_face", &fake);
    EXPECT_FLOAT_EQ(place(0, 0, &ok).point[0].screenPoint.x, 0.1f);
    EXPECT_TRUE(ok) << "fake_face stands in";
    place(1, 0, &ok);
    EXPECT_FALSE(ok) << "second face absent";
}

TEST_F(Sticker2DV3TrackingPointsTest, HandsByPositionAndTheExtendedPointClearsTheSwap) {
    addHand(300, 0);
    addHand(100, 0);
    vqe_2dsticker_v3_clip_st c = clipOf(STICKER_V3_HAND, 2);
    c.transformParams.relationRefOrder = 1;
    setPosition(c, 0, pointOf("hand", 1, "0"), {0, 0});  // the right hand in position order
    setPosition(c, 1, pointOf("hand", 0, "0"), {1, 0});
    use(c);
    vqe_relation_info_st info = place(0);
    // Point 0 is on the far side, so the pair is swapped: point 0 is left.
    EXPECT_FLOAT_EQ(info.point[0].screenPoint.x, 100.f / kW);
    EXPECT_EQ(info.point[0].anchor, VRC::Vec2(1, 0));
    EXPECT_FLOAT_EQ(info.point[1].screenPoint.x, 300.f / kW);

    // Any extended point read keeps the pair as configured.
    m_hands.hands[0].info.key_points_extension[1] = {310.f, 5.f, true};
    m_hands.hands[1].info.key_points_extension[1] = {110.f, 5.f, true};
    c.transformParams.position[1].points.push_back(pointOf("hand", 0, "e1", 0.f));
    use(c);
    info = place(0);
    EXPECT_FLOAT_EQ(info.point[0].screenPoint.x, 300.f / kW);
    EXPECT_FLOAT_EQ(info.point[1].screenPoint.x, 100.f / kW);

    // An extended point at the origin is not available; "e2" is beyond the list.
    for (const char* idx : {"e0", "e2"}) {
        vqe_2dsticker_v3_clip_st e = clipOf(STICKER_V3_HAND, 1);
        setPosition(e, 0, pointOf("hand", 0, idx));
        use(e);
        bool ok = true;
        place(0, 0, &ok);
        EXPECT_FALSE(ok) << idx;
    }
}

TEST_F(Sticker2DV3TrackingPointsTest, ForegroundOnlyForTheFirstValue) {
    vqe_2dsticker_v3_clip_st c = clipOf(STICKER_V3_FOREGROUND, 1, {0, 1});
    setPosition(c, 0, pointOf("foreground", 0, "bottomright"));
    use(c);
    bool ok = false;
    EXPECT_EQ(place(0, 0, &ok).point[0].screenPoint, VRC::Vec2(1, 1));
    EXPECT_TRUE(ok);
    place(1, 0, &ok);
    EXPECT_FALSE(ok);
}

TEST_F(Sticker2DV3TrackingPointsTest, IdModeGivesStableSlots) {
    addFace(100, 0, 5);
    addFace(200, 0, 7);
    vqe_2dsticker_v3_clip_st c = clipOf(STICKER_V3_FACE106, 1, {0, 1, 2, 3});
    c.transformParams.relationIndexById = true;
    c.transformParams.relationIdCount = 4;
    setPosition(c, 0, pointOf("face106", 0, "0"));
    use(c);
    EXPECT_FLOAT_EQ(place(0).point[0].screenPoint.x, 100.f / kW);
    EXPECT_FLOAT_EQ(place(1).point[0].screenPoint.x, 200.f / kW);
    EXPECT_EQ(m_tracker->getMaxSeenId(), 7);
    EXPECT_EQ(m_tracker->getIdSlots().at(5), 0);
    EXPECT_EQ(m_tracker->getIdSlots().at(7), 1);

    // Later: face 5 leaves, a new face 9 comes first.
    m_faces.face_info.face_count = 0;
    addFace(300, 0, 9);
    addFace(200, 0, 7);
    bool ok = true;
    place(0, 0, &ok);
    EXPECT_FALSE(ok);
    EXPECT_FLOAT_EQ(place(1).point[0].screenPoint.x, 200.f / kW);
    EXPECT_FLOAT_EQ(place(3).point[0].screenPoint.x, 300.f / kW);
}

TEST_F(Sticker2DV3TrackingPointsTest, GenderFilter) {
    addFace(100, 0, 1);
    addFace(200, 0, 2);
    vqe_face_expression_st expression;
    expression.face_count = 1;  // only face 0 has attributes
    expression.faces[0].boy_prob = 0.8f;
    m_bundle.SetHandle("expression_detect", &expression);
    struct Row {
        uint8_t type;
        int32_t value;
        bool ok;
    } rows[] = {
        {2, 0, true},  {1, 0, false}, {0, 0, true},  {3, 0, true},
        {2, 1, false},  // the second face has no entry of its own
        {0, 1, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << int(row.type) << " " << row.value);
        vqe_2dsticker_v3_clip_st c = clipOf(STICKER_V3_FACE106, 1, {0, 1});
        c.gender.type = row.type;
        setPosition(c, 0, pointOf("face106", 0, "0"));
        use(c);
        bool ok = !row.ok;
        place(row.value, 0, &ok);
        EXPECT_EQ(ok, row.ok);
    }
}

TEST_F(Sticker2DV3TrackingPointsTest, OtherKinds) {
    algorithm_result_pet_face_st pets;
    pets.face_count = 2;
    pets.faces[0].face_pet_type = 1;  // a cat
    pets.faces[1].face_pet_type = 2;
    pets.faces[1].points_array[3] = {40.f, 100.f};
    pets.faces[1].roll = 12.f;
    m_bundle.SetHandle("petfacedetect", &pets);
    algorithm_result_license_plate_st plates;
    plates.count = 2;
    m_bundle.SetHandle("license_plate_detect", &plates);
    algorithm_result_jointV2_st joints;
    joints.number = 1;
    for (int n = 0; n < 8; ++n) {
        joints.key_points_x[n] = 10 * n;
        joints.key_points_y[n] = 20;
        joints.key_points_detected[n] = n != 3;
    }
    m_bundle.SetHandle("jointV2", &joints);
    algorithm_result_object_detect_st objects;
    objects.object_count = 1;
    objects.objects[0].left = 40;
    objects.objects[0].top = 20;
    objects.objects[0].right = 80;
    objects.objects[0].bottom = 60;
    m_bundle.SetHandle("object_detect", &objects);
    struct Row {
        const char* name;
        int kind;
        const char* type;
        int value;
        const char* idx;
        int orient;
        bool ok;
        VRC::Vec2 pixels;
    } rows[] = {
        {"CatAsDog", STICKER_V3_DOG, "dog", 0, "3", 0, false, {}},
        {"Dog", STICKER_V3_DOG, "dog", 1, "3", 0, true, {40, 100}},
        {"DogBeyondPoints", STICKER_V3_DOG, "dog", 1, "90", 0, false, {}},
        {"LicensePlate", STICKER_V3_LICENSE_PLATE, "licensePlate", 0, "topleft", 0, false, {}},
        {"Joint7", STICKER_V3_JOINT, "joint", 0, "7", 0, true, {70, 20}},
        {"Joint8", STICKER_V3_JOINT, "joint", 0, "8", 0, false, {}},
        {"JointNotDetected", STICKER_V3_JOINT, "joint", 0, "3", 0, false, {}},
        {"JointSecondSet", STICKER_V3_JOINT, "joint", 1, "0", 0, false, {}},
        {"ObjectTopLeftOrient0", STICKER_V3_OBJECT, "object", 0, "topleft", 0, true, {40, 20}},
        {"ObjectTopLeftOrient1", STICKER_V3_OBJECT, "object", 0, "topleft", 1, true, {40, 60}},
        {"ObjectTopLeftOrient2", STICKER_V3_OBJECT, "object", 0, "topleft", 2, true, {80, 60}},
        {"ObjectTopRightOrient3", STICKER_V3_OBJECT, "object", 0, "topright", 3, true, {80, 60}},
        {"UnknownWordStaysZero", STICKER_V3_OBJECT, "sky", 5, "1", 0, true, {0, 0}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        m_bundle.SetInt("frameOrient", row.orient);
        vqe_2dsticker_v3_clip_st c = clipOf(row.kind, 1, {row.value});
        setPosition(c, 0, pointOf(row.type, 0, row.idx));
        use(c);
        bool ok = !row.ok;
        vqe_relation_info_st info = place(row.value, 0, &ok);
        EXPECT_EQ(ok, row.ok);
        if (row.ok) {
            EXPECT_FLOAT_EQ(info.point[0].screenPoint.x, row.pixels.x / kW);
            EXPECT_FLOAT_EQ(info.point[0].screenPoint.y, row.pixels.y / kH);
        }
    }
}

TEST_F(Sticker2DV3TrackingPointsTest, JointSwapExchangesFourAndSeven) {
    algorithm_result_jointV2_st joints;
    joints.number = 1;
    joints.key_points_x[4] = 10;
    joints.key_points_y[4] = 90;  // below joint 7 at orientation 0
    joints.key_points_x[7] = 70;
    joints.key_points_y[7] = 30;
    joints.key_points_detected[4] = joints.key_points_detected[7] = true;
    m_bundle.SetHandle("jointV2", &joints);
    vqe_2dsticker_v3_clip_st c = clipOf(STICKER_V3_JOINT, 1);
    c.transformParams.relationRefOrder = 2;
    setPosition(c, 0, pointOf("joint", 0, "4"));
    use(c);
    EXPECT_FLOAT_EQ(place(0).point[0].screenPoint.x, 70.f / kW);
    EXPECT_TRUE(m_tracker->getJointSwap());
    joints.key_points_y[4] = 10;
    EXPECT_FLOAT_EQ(place(0).point[0].screenPoint.x, 10.f / kW);
    EXPECT_FALSE(m_tracker->getJointSwap());
}

TEST_F(Sticker2DV3TrackingPointsTest, ScalesAndRoll) {
    addFace(100, 40, 1, 30.f);
    vqe_2dsticker_v3_clip_st c = clipOf(STICKER_V3_FACE106, 1);
    setPosition(c, 0, pointOf("face106", 0, "0"));
    c.transformParams.scaleX.valid = true;
    c.transformParams.scaleX.factor = 2.f;
    c.transformParams.scaleX.start = {};
    c.transformParams.scaleX.start.relationType = "face106";
    c.transformParams.scaleX.start.idx = "32";
    c.transformParams.scaleX.end.relationType = "face106";
    c.transformParams.scaleX.end.idx = "0";
    use(c);
    bool ok = false;
    vqe_relation_info_st info = place(0, 0, &ok);
    ASSERT_TRUE(ok);
    EXPECT_TRUE(info.scaleX.valid);
    EXPECT_FLOAT_EQ(info.scaleX.distance.x, 32.f / kW);
    EXPECT_FLOAT_EQ(info.scaleX.distance.y, 0.f);
    EXPECT_FLOAT_EQ(info.scaleX.factor, 2.f);
    EXPECT_FALSE(info.scaleY.valid);
    EXPECT_FLOAT_EQ(info.roll, 30.f);

    c.transformParams.scaleX.end.idx = "200";
    use(c);
    place(0, 0, &ok);
    EXPECT_FALSE(ok) << "an unavailable scale point fails the instance";

    // A second kind in use: no roll.
    c.transformParams.scaleX.end.idx = "0";
    c.transformParams.relation[STICKER_V3_HAND] = 1;
    use(c);
    EXPECT_FLOAT_EQ(place(0).roll, 0.f);
}

TEST_F(Sticker2DV3TrackingPointsTest, DogRollIsNegated) {
    algorithm_result_pet_face_st pets;
    pets.face_count = 1;
    pets.faces[0].face_pet_type = 2;
    pets.faces[0].roll = 12.f;
    m_bundle.SetHandle("petfacedetect", &pets);
    vqe_2dsticker_v3_clip_st c = clipOf(STICKER_V3_DOG, 1);
    setPosition(c, 0, pointOf("dog", 0, "0"));
    use(c);
    EXPECT_FLOAT_EQ(place(0).roll, -12.f);
}

TEST_F(Sticker2DV3TrackingPointsTest, LostTargets) {
    struct Row {
        const char* name;
        int kind;
        int count;
        int faces;
        bool lost;
    } rows[] = {
        {"FaceAbsent", STICKER_V3_FACE106, 1, -1, true},
        {"FaceThere", STICKER_V3_FACE106, 1, 1, false},
        {"TooFewFaces", STICKER_V3_FACE106, 2, 1, true},
        {"HandAbsent", STICKER_V3_HAND, 1, 1, true},
        {"ObjectNeverLost", STICKER_V3_OBJECT, 1, -1, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        m_bundle = VRC::CBundle();
        m_faces.face_info.face_count = 0;
        if (row.faces >= 0) {
            m_bundle.SetHandle("facedetect", &m_faces);
            for (int i = 0; i < row.faces; ++i) addFace(10 * i, 0, i);
        }
        use(clipOf(row.kind, row.count));
        EXPECT_EQ(m_tracker->shouldSendEvent("e", "c"), row.lost);
    }
    EXPECT_FALSE(m_tracker->shouldSendEvent("e", "unknown"));
}

TEST_F(Sticker2DV3TrackingPointsTest, NonFollowAndUnknownClipsPlaceNothing) {
    addFace(100, 0, 1);
    vqe_2dsticker_v3_clip_st c = clipOf(STICKER_V3_FACE106, 1);
    setPosition(c, 0, pointOf("face106", 0, "0"));
    c.transformType = "STATIC";
    use(c);
    bool ok = true;
    place(0, 0, &ok);
    EXPECT_FALSE(ok);
    vqe_relation_info_st info;
    EXPECT_FALSE(m_tracker->calculateRelationInfo("e", "none", 0, info, 0));
}

// Point n of an "arscan" anchor is corner n of the scanned target (top-left,
// top-right, bottom-left, bottom-right), already normalised; only the target
// the clip names is followed.
TEST_F(Sticker2DV3TrackingPointsTest, ArScanPointsSitOnTheTargetCorners) {
    algorithm_result_arscan_st scan;
    scan.count = 1;
    std::strcpy(scan.names[0], "poster");
    scan.status[0] = 2;
    const VRC::Vec2 corners[4] = {{0.1f, 0.2f}, {0.8f, 0.25f}, {0.15f, 0.9f}, {0.85f, 0.95f}};
    for (int k = 0; k < 4; ++k) scan.corners[0][k] = {corners[k].x, corners[k].y};
    m_bundle.SetHandle("arscan", &scan);
    struct Row {
        const char* idx;
        const char* target;
        bool ok;
        int corner;
    } rows[] = {{"0", "poster", true, 0}, {"1", "poster", true, 1}, {"2", "poster", true, 2},
                {"3", "poster", true, 3}, {"4", "poster", false, 0}, {"0", "cover", false, 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.idx) + " " + row.target);
        vqe_2dsticker_v3_clip_st c = clipOf(STICKER_V3_ARSCAN, 1);
        c.transformParams.arscanType = row.target;
        setPosition(c, 0, pointOf("arscan", 0, row.idx));
        use(c);
        bool ok = false;
        vqe_relation_info_st info = place(0, 0, &ok);
        EXPECT_EQ(ok, row.ok);
        if (row.ok) {
            EXPECT_FLOAT_EQ(info.point[0].screenPoint.x, corners[row.corner].x);
            EXPECT_FLOAT_EQ(info.point[0].screenPoint.y, corners[row.corner].y);
        }
    }
}

}  // namespace
}  // namespace VQE
