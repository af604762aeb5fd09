// The whole-body slimming filter's frame handling, strengths and uniform
// set, without a render engine.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>

#include "effect/Features/BodyDistortion/AllSlimFilter.h"
#include "effect/Features/BodyDistortion/BodyDistortionFeature.h"
#include "effect/Features/BodyDistortion/tests/AllSlimTestSupport.h"
#include "effect/Features/GlobalFilter/tests/ColourFilterReference.h"
#include "platform/gl/testing/ImageCompare.h"

namespace {

using VQE::AllSlimFilter;
constexpr int W = 720;
constexpr int H = 1280;

void frame(AllSlimFilter& f, const algorithm_result_skeleton_st* sk, const algorithm_result_face_st* face = nullptr,
           int w = W, int h = H, bool forward = true) {
    f.update(sk, face, forward, w, h);
}

algorithm_result_face_st faceOnHead(const algorithm_result_skeleton_st& sk) {
    return slim_test::faceRecord({slim_test::faceAt(slim_test::headPoint(sk))});
}

TEST(AllSlimFilter, TheFeatureSteersItsStrengths) {
    VQE::BodyDistortionFeature feature;
    auto* slim = new AllSlimFilter();
    feature.attachProtocol(slim);
    EXPECT_EQ(feature.getCount(), -1);
    EXPECT_EQ(feature.setIntensity("SLIM_WAIST", 0.3f), 0);
    EXPECT_FLOAT_EQ(slim->getBeatifyBodyParam()->slim_waist, 0.3f);
    EXPECT_FLOAT_EQ(slim->getBeatifyBodyParam()->step_waist, VQE::kBodyStepJump);
}

TEST(AllSlimFilter, SeveralPeopleKeepOnlyHeadAndWholeBodyWithExactlyOneFace) {
    struct Row {
        int bodies;
        int faces;
        float head;
    } rows[] = {{2, 0, 0.0f}, {2, 1, 1.0f}, {2, 2, 0.0f}, {1, 2, 0.0f}, {0, 1, 1.0f}, {-3, 1, 1.0f}};
    for (const Row& row : rows) {
        AllSlimFilter f;
        algorithm_result_skeleton_st sk = slim_test::frontalFigure();
        for (int i = 0; i < 10; ++i) frame(f, &sk, nullptr);
        ASSERT_EQ(f.region(AllSlimFilter::WAIST).detected, 1.0f);
        sk.body_count = row.bodies;
        std::vector<VQE::FixedFace> faces;
        for (int i = 0; i < row.faces; ++i)
            faces.push_back(slim_test::faceAt(slim_test::headPoint(sk) + VRC::Vec2(200.0f * i, 0.0f)));
        const algorithm_result_face_st rec = slim_test::faceRecord(faces);
        frame(f, &sk, &rec);
        for (int p = 0; p < AllSlimFilter::PART_COUNT; ++p) {
            if (p == AllSlimFilter::HEAD || p == AllSlimFilter::WHOLE_BODY) continue;
            EXPECT_EQ(f.region(AllSlimFilter::Part(p)).detected, 0.0f) << row.bodies << " " << row.faces << " " << p;
        }
        EXPECT_EQ(f.armDetected(0) + f.armDetected(1), 0);
        EXPECT_EQ(f.region(AllSlimFilter::HEAD).detected, row.head) << row.bodies << " " << row.faces;
        EXPECT_EQ(f.region(AllSlimFilter::WHOLE_BODY).detected, row.head) << row.bodies << " " << row.faces;
        EXPECT_EQ(f.uniforms().body_is_detected, row.bodies == 1 ? 1 : 0);
    }
}

TEST(AllSlimFilter, ARotationResetsAndTheStrengthsFadeInAgain) {
    AllSlimFilter f;
    VQE::applyBodyIntensity(*f.getBeatifyBodyParam(), "SLIM_WAIST", 0.2f);
    const algorithm_result_skeleton_st lying = slim_test::lyingFigure();
    for (int i = 0; i < 10; ++i) frame(f, &lying);
    EXPECT_EQ(f.orientation(), 1);
    EXPECT_EQ(f.workingSize().x, 1280.0f);
    EXPECT_EQ(f.region(AllSlimFilter::WAIST).detected, 1.0f);
    EXPECT_FLOAT_EQ(f.region(AllSlimFilter::WAIST).scale, 1.2f);

    const algorithm_result_skeleton_st upright = slim_test::frontalFigure();
    frame(f, &upright);
    EXPECT_EQ(f.orientation(), 0);
    EXPECT_EQ(f.workingSize().x, 720.0f);
    float last = f.region(AllSlimFilter::WAIST).scale;
    EXPECT_LE(last, 1.0f / 0.998f + 1e-6f);
    for (int i = 0; i < 20; ++i) {
        frame(f, &upright);
        const float s = f.region(AllSlimFilter::WAIST).scale;
        EXPECT_NEAR(s, last / 0.998f, 1e-5f) << i;
        last = s;
    }
    EXPECT_LT(last, 1.1f);
}

TEST(AllSlimFilter, AFlippedCameraResets) {
    AllSlimFilter f;
    VQE::applyBodyIntensity(*f.getBeatifyBodyParam(), "SLIM_WAIST", 0.2f);
    const algorithm_result_skeleton_st sk = slim_test::frontalFigure();
    for (int i = 0; i < 5; ++i) frame(f, &sk);
    EXPECT_FLOAT_EQ(f.region(AllSlimFilter::WAIST).scale, 1.2f);
    frame(f, &sk, nullptr, W, H, false);
    EXPECT_LE(f.region(AllSlimFilter::WAIST).scale, 1.0f / 0.998f + 1e-6f);
}

TEST(AllSlimFilter, ALargerDisplayOfTheSameShapeScalesIntoTheFirstSize) {
    AllSlimFilter f;
    VQE::applyBodyIntensity(*f.getBeatifyBodyParam(), "SLIM_WAIST", 0.2f);
    const algorithm_result_skeleton_st small = slim_test::frontalFigure();
    for (int i = 0; i < 20; ++i) frame(f, &small);
    const float torso = f.torsoLength();
    const VRC::Vec2 neck = f.smoothedKeyPoint(1);

    algorithm_result_skeleton_st big = small;
    for (SkeletonKeyPoint& k : big.bodies[0].key_points) {
        k.x *= 1.5f;
        k.y *= 1.5f;
    }
    frame(f, &big, nullptr, 1080, 1920);
    EXPECT_EQ(f.workingSize().x, 720.0f);
    EXPECT_EQ(f.workingSize().y, 1280.0f);
    EXPECT_FLOAT_EQ(f.region(AllSlimFilter::WAIST).scale, 1.2f) << "no reset";
    EXPECT_NEAR(f.torsoLength(), torso, 0.5f);
    EXPECT_NEAR(f.smoothedKeyPoint(1).x, neck.x, 0.5f);
    EXPECT_NEAR(f.smoothedKeyPoint(1).y, neck.y, 0.5f);
    EXPECT_EQ(f.uniforms().resolution.x, 720.0f);

    // Another shape is another frame: everything starts again.
    frame(f, &big, nullptr, 1920, 1080);
    EXPECT_EQ(f.workingSize().x, 1920.0f);
}

TEST(AllSlimFilter, HipIntensityPicksTheDirection) {
    struct Row {
        float value;
        float target;
    } rows[] = {{-0.2f, 0.8f}, {0.2f, 1.2f}, {0.0f, 1.0f}};
    for (const Row& row : rows) {
        AllSlimFilter f;
        const algorithm_result_skeleton_st sk = slim_test::frontalFigure();
        for (int i = 0; i < 5; ++i) frame(f, &sk);
        VQE::applyBodyIntensity(*f.getBeatifyBodyParam(), "SLIM_HIP", row.value);
        frame(f, &sk);
        EXPECT_FLOAT_EQ(f.region(AllSlimFilter::HIP).scale, row.target) << row.value;
    }
}

TEST(AllSlimFilter, ANewIntensityLandsOnTheNextFrameThenMovesTwoTenthsPercent) {
    AllSlimFilter f;
    const algorithm_result_skeleton_st sk = slim_test::frontalFigure();
    for (int i = 0; i < 5; ++i) frame(f, &sk);
    VQE::beautify_of_body_st& body = *f.getBeatifyBodyParam();
    VQE::applyBodyIntensity(body, "SLIM_LEG", 0.1f);
    frame(f, &sk);
    EXPECT_FLOAT_EQ(f.region(AllSlimFilter::LEGS).scale, 1.1f);
    EXPECT_FLOAT_EQ(body.step_slim_leg, 0.998f);
    body.slim_leg = 0.2f;  // a new target without the jump
    frame(f, &sk);
    EXPECT_FLOAT_EQ(f.region(AllSlimFilter::LEGS).scale, 1.1f / 0.998f);
    frame(f, &sk);
    EXPECT_FLOAT_EQ(f.region(AllSlimFilter::LEGS).scale, 1.1f / 0.998f / 0.998f);
    // Lost legs fade back by their decay.
    algorithm_result_skeleton_st none = sk;
    none.body_count = 0;
    const float before = f.region(AllSlimFilter::LEGS).scale;
    frame(f, &none);
    EXPECT_FLOAT_EQ(f.region(AllSlimFilter::LEGS).scale, before * 0.9975f);
}

TEST(AllSlimFilter, KneeTablesAreContinuousAtEveryBound) {
    for (double b : {1.1, 1.3, 1.5, 1.7, 1.9}) {
        EXPECT_NEAR(AllSlimFilter::kneeLeg(b - 1e-9), AllSlimFilter::kneeLeg(b), 1e-6) << b;
    }
    for (double b : {3.0, 3.5, 4.0, 5.0, 5.5, 5.75, 6.0, 7.0}) {
        EXPECT_NEAR(AllSlimFilter::kneeHead(b - 1e-9), AllSlimFilter::kneeHead(b), 1e-6) << b;
    }
    EXPECT_DOUBLE_EQ(AllSlimFilter::kneeLeg(1.0), 0.12);
    EXPECT_NEAR(AllSlimFilter::kneeLeg(1.6), 0.5 * 0.15, 1e-12);
    EXPECT_DOUBLE_EQ(AllSlimFilter::kneeLeg(2.5), 0.03);
    EXPECT_NEAR(AllSlimFilter::kneeHead(4.0), 0.5 * 0.225, 1e-12);
    EXPECT_DOUBLE_EQ(AllSlimFilter::kneeHead(8.0), 0.0);
}

TEST(AllSlimFilter, HeadAndLegSumsFollowTheBodyMeasures) {
    struct Row {
        float lower, torso, height, head;
        float legSum, headSum;
    };
    // body stretch leg 0.15 (t = 1) and small head 0.175 (b·h = 0.175).
    const float kneeLeg16 = 0.5f * 0.15f;
    const Row rows[] = {
        {-1.0f, 300.0f, 900.0f, 100.0f, 0.15f + 0.1f, 0.225f + 0.175f},  // unknown: plain sums
        {480.0f, 0.0f, 900.0f, 100.0f, 0.15f + 0.1f, 0.225f + 0.175f},   // a torso of 0 divides nothing
        {480.0f, 300.0f, 900.0f, 100.0f, 0.15f + 0.1f, 0.225f + 0.175f},  // t = 1 lands on the end point
        {480.0f, 300.0f, 900.0f, -1.0f, 0.15f + 0.1f, 0.225f + 0.175f},   // no head height: plain head sum
    };
    for (const Row& row : rows) {
        AllSlimFilter f;
        VQE::beautify_of_body_st& b = *f.getBeatifyBodyParam();
        b.body_stretch_leg = 0.15f;
        b.stretch_leg = 0.1f;
        b.body_head = 0.225f;
        b.small_head = 0.175f;
        f.setMeasures(row.lower, row.torso, row.height, row.head);
        f.updateAllScale();
        EXPECT_NEAR(f.legSum(), row.legSum, 1e-6f);
        EXPECT_NEAR(f.headSum(), row.headSum, 1e-6f);
    }
    // At the knee (t = 0.4) the map gives the knee of the table.
    AllSlimFilter f;
    VQE::beautify_of_body_st& b = *f.getBeatifyBodyParam();
    b.body_stretch_leg = 0.4f * 0.15f;
    b.body_head = 0.4f * 0.225f;
    f.setMeasures(480.0f, 300.0f, 600.0f, 100.0f);  // r = 1.6, m = 4
    f.updateAllScale();
    EXPECT_NEAR(f.legSum(), kneeLeg16, 1e-6f);
    EXPECT_NEAR(f.headSum(), 0.5f * 0.225f, 1e-6f);
}

TEST(AllSlimFilter, MatricesStartFromTheTranslationAndFillTheirGroups) {
    AllSlimFilter f;
    VQE::applyBodyIntensity(*f.getBeatifyBodyParam(), "SLIM_LEG", 0.1f);
    const algorithm_result_skeleton_st sk = slim_test::frontalFigure();
    const algorithm_result_face_st face = faceOnHead(sk);
    for (int i = 0; i < 10; ++i) frame(f, &sk, &face);
    const VQE::AllSlimUniforms& u = f.uniforms();
    const VQE::SlimRegion& legs = f.region(AllSlimFilter::LEGS);
    EXPECT_EQ(u.legs_param.group(1), legs.extents);
    EXPECT_EQ(u.legs_param.group(2), legs.box);
    EXPECT_EQ(u.legs_centre_n_scale, VRC::Vec4(legs.centre.x, legs.centre.y, legs.scale, f.stretchLegWaistScale()));
    EXPECT_FLOAT_EQ(legs.scale, 1.1f);
    // Unfilled groups read as the translation by (-1, -1, -1).
    EXPECT_EQ(u.whole_body_centre_n_scale.group(0), VRC::Vec4(1, 0, 0, 0));
    EXPECT_EQ(u.whole_body_centre_n_scale.group(3), VRC::Vec4(-1, -1, -1, 1));
    const VRC::Vec4 g3 = u.arm_param2.group(3);
    EXPECT_EQ(g3.y, -1.0f);
    EXPECT_EQ(g3.w, 1.0f);
    EXPECT_GT(g3.x, 0.0f);
    EXPECT_EQ(u.resolution, VRC::Vec2(720, 1280));
    EXPECT_FLOAT_EQ(u.resolution_inv.y, 1.0f / 1280.0f);
    EXPECT_EQ(u.face_is_detected, 1);
    EXPECT_EQ(u.body_is_detected, 1);
    // The cross-point parameters of a horizontal axis through the centre.
    const VRC::Vec4 cross = u.legs_param.group(0);
    EXPECT_NEAR(cross.x, 0.0f, 1e-5f);
    EXPECT_NEAR(cross.y, 0.0f, 1e-5f);
}

TEST(AllSlimFilter, NoFrameSizeReshapesNothing) {
    AllSlimFilter f;
    const algorithm_result_skeleton_st sk = slim_test::frontalFigure();
    algorithm_result_skeleton_st unsized = sk;
    unsized.width = 0;
    unsized.height = 0;
    frame(f, &unsized, nullptr, 0, 0);
    EXPECT_EQ(f.region(AllSlimFilter::WAIST).detected, 0.0f);
    // The record's own size stands in for a missing display size.
    frame(f, &sk, nullptr, 0, 0);
    EXPECT_EQ(f.workingSize().x, 720.0f);
}

}  // namespace

namespace {

// The command-line host shows the example on these files; they must be the
// frames the tests use.
TEST(AllSlimDemoFiles, BodyFilesAndThePictureMatchTheFixtures) {
    const std::string dir = std::string(CALV_SOURCE_DIR) + "/effect/Features/BodyDistortion/resources/demo/";
    struct Row {
        const char* file;
        algorithm_result_skeleton_st expected;
        int width, height;
    } rows[] = {{"stick_figure_body.json", slim_test::frontalFigure(), 720, 1280},
                {"astronaut_body.json", slim_test::photoUpperBody(), 512, 512}};
    for (const Row& row : rows) {
        VQE::FixedBody body;
        ASSERT_TRUE(VQE::FixedFaceSource::loadBodyFile(dir + row.file, body)) << row.file;
        EXPECT_EQ(body.width, row.width);
        EXPECT_EQ(body.height, row.height);
        for (int k = 0; k < 18; ++k) {
            const SkeletonKeyPoint& e = row.expected.bodies[0].key_points[k];
            EXPECT_EQ(body.points[k].z > 0.0f, e.is_detect) << row.file << " " << k;
            if (!e.is_detect) continue;
            EXPECT_FLOAT_EQ(body.points[k].x, e.x) << row.file << " " << k;
            EXPECT_FLOAT_EQ(body.points[k].y, e.y) << row.file << " " << k;
        }
    }
    const calv_test::FloatImage picture = calv_test::FloatImage::load(dir + "stick_figure.png");
    ASSERT_EQ(picture.width, 720);
    ASSERT_EQ(picture.height, 1280);
    const std::vector<unsigned char> expected = body_test::softened(body_test::stickFigureImage(), 720, 1280);
    int worst = 0;
    for (int y = 0; y < 1280; y += 7) {
        for (int x = 0; x < 720; x += 5) {
            const calv_test::Rgba c = picture.texel(x, y);
            const unsigned char* e = &expected[(static_cast<size_t>(y) * 720 + x) * 4];
            worst = std::max(worst, std::abs(static_cast<int>(std::lround(c.r * 255)) - e[0]));
            worst = std::max(worst, std::abs(static_cast<int>(std::lround(c.b * 255)) - e[2]));
        }
    }
    EXPECT_LE(worst, 1);
}

TEST(AllSlimDemoFiles, ABodyFileThatIsNotOneIsRefused) {
    const std::string dir = platform::testing::scratchDir("allslim", "bodies");
    const char* bad[] = {R"({"width": 10, "height": 10, "points": [[1, 2, 0.5]]})",
                         R"({"width": 0, "height": 10, "points": [)"
                         R"(null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null]})",
                         R"({"width": 10, "height": 10, "points": [[1, 2],)"
                         R"(null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null]})",
                         "not json"};
    int i = 0;
    for (const char* text : bad) {
        const std::string path = dir + "/bad" + std::to_string(i++) + ".json";
        std::ofstream(path) << text;
        VQE::FixedBody body;
        EXPECT_FALSE(VQE::FixedFaceSource::loadBodyFile(path, body)) << text;
    }
}

}  // namespace
