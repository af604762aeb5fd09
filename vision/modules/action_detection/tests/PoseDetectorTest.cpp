#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "vision/modules/action_detection/src/PoseDetector.h"

namespace vorpa {
namespace action_detection {
namespace {

// coco joints: 0 nose, 1-4 eyes and ears, 5 Lsh, 6 Rsh, 7 Lelb, 8 Relb,
// 9 Lwri, 10 Rwri, 11 Lhip, 12 Rhip, 13 Lknee, 14 Rknee, 15 Lank, 16 Rank.
// Poses in the normalised frame (shoulders at (+-0.5, 0), y down).
using Shape = std::vector<cv::Point2f>;

Shape basePose() {
    return {{0, -0.6f},   {0.1f, -0.7f}, {-0.1f, -0.7f}, {0.2f, -0.65f}, {-0.2f, -0.65f}, {0.5f, 0}, {-0.5f, 0},
            {0.6f, 0.6f}, {-0.6f, 0.6f}, {0.65f, 1.2f},  {-0.65f, 1.2f}, {0.3f, 1.5f},    {-0.3f, 1.5f},
            {0.3f, 2.3f}, {-0.3f, 2.3f}, {0.3f, 3.1f},   {-0.3f, 3.1f}};
}

Shape tPose() {
    Shape s = basePose();
    s[7] = {1.1f, 0};
    s[8] = {-1.1f, 0};
    s[9] = {1.7f, 0};
    s[10] = {-1.7f, 0};
    return s;
}

Shape leftArmUp() {
    Shape s = basePose();
    s[7] = {0.9f, -0.4f};
    s[9] = {0.9f, -1.1f};
    return s;
}

Shape farAway() {
    Shape s(17, cv::Point2f(9.f, 9.f));
    return s;
}

struct ClassModel {
    std::vector<float> mean, basis, spreads, mask;
    float coef = 0, residual = 0;
};

// A class model fitted with OpenCV's PCA to seeded jittered copies of a pose.
ClassModel fit(const Shape& pose, std::vector<int> joints, uint64_t seed, float coef = 9.f, float residual = 0.05f) {
    cv::RNG rng(seed);
    cv::Mat samples(200, 34, CV_32F);
    for (int i = 0; i < samples.rows; ++i)
        for (int k = 0; k < 17; ++k) {
            samples.at<float>(i, 2 * k) = pose[size_t(k)].x + float(rng.gaussian(0.03));
            samples.at<float>(i, 2 * k + 1) = pose[size_t(k)].y + float(rng.gaussian(0.03));
        }
    cv::PCA pca(samples, cv::noArray(), cv::PCA::DATA_AS_ROW, 2);
    ClassModel m;
    m.mean.assign(pca.mean.begin<float>(), pca.mean.end<float>());
    const cv::Mat basis = pca.eigenvectors.t();  // 34 x 2, row-major
    m.basis.assign(basis.begin<float>(), basis.end<float>());
    for (int c = 0; c < 2; ++c) m.spreads.push_back(std::sqrt(pca.eigenvalues.at<float>(c)));
    m.mask.assign(17, 0.f);
    for (int j : joints) m.mask[size_t(j)] = 1.f;
    m.coef = coef;
    m.residual = residual;
    return m;
}

void putU32(std::string& out, uint32_t v) { out.append(reinterpret_cast<const char*>(&v), 4); }
void putVec(std::string& out, const std::vector<float>& v) {
    putU32(out, uint32_t(v.size()));
    out.append(reinterpret_cast<const char*>(v.data()), v.size() * 4);
}

std::string modelBytes(const std::vector<ClassModel>& classes, size_t thresholdVectors = 2) {
    std::string out;
    auto block = [&](auto get) {
        putU32(out, uint32_t(classes.size()));
        for (const ClassModel& c : classes) putVec(out, get(c));
    };
    block([](const ClassModel& c) { return c.mean; });
    block([](const ClassModel& c) { return c.basis; });
    block([](const ClassModel& c) { return c.spreads; });
    block([](const ClassModel& c) { return c.mask; });
    std::vector<float> coef, residual;
    for (const ClassModel& c : classes) {
        coef.push_back(c.coef);
        residual.push_back(c.residual);
    }
    putU32(out, uint32_t(thresholdVectors));
    putVec(out, coef);
    putVec(out, residual);
    for (size_t i = 2; i < thresholdVectors; ++i) putVec(out, coef);
    return out;
}

const std::vector<int> kArms = {5, 6, 7, 8, 9, 10};

// Classes 1 .. 9: strong_L and swag-L both the raised left arm, T-shape the
// T-pose, the rest unreachable.
std::vector<ClassModel> standardModel() {
    std::vector<ClassModel> m(9, fit(farAway(), kArms, 9));
    m[0] = fit(leftArmUp(), kArms, 1);  // strong_L
    m[2] = fit(tPose(), kArms, 3);      // T-shape
    m[3] = fit(leftArmUp(), kArms, 4);  // swag-L
    return m;
}

// A "cpm" frame of 18 image points for a coco shape, shoulders 100 px apart.
JointFrame cpmFrame(const Shape& coco) {
    const int cocoToCpm[18] = {0, -1, 6, 8, 10, 5, 7, 9, 12, 14, 16, 11, 13, 15, 2, 1, 4, 3};
    JointFrame f(18);
    for (int i = 0; i < 18; ++i) {
        const int s = cocoToCpm[i];
        if (s >= 0) f[size_t(i)] = {300.f + 100.f * coco[size_t(s)].x, 200.f + 100.f * coco[size_t(s)].y, true};
    }
    f[1] = {300.f, 200.f, true};
    return f;
}

std::string labelOf(const PoseDetector& d, const JointFrame& f) {
    std::string label = "unset";
    EXPECT_EQ(0, d.detect_action({f}, label));
    return label;
}

TEST(PoseDetectorTest, PosesAreReportedInPriorityOrder) {
    PoseDetector d;
    const std::string bytes = modelBytes(standardModel());
    ASSERT_EQ(0, d.init_model_from_buf(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()));
    EXPECT_EQ("T-shape", labelOf(d, cpmFrame(tPose())));
    EXPECT_EQ(" ", labelOf(d, cpmFrame(basePose())));  // arms down
    EXPECT_EQ("swag-L", labelOf(d, cpmFrame(leftArmUp())));  // fits strong_L too
    JointFrame noLeftShoulder = cpmFrame(tPose());
    noLeftShoulder[5].detected = false;  // cpm 5 is the left shoulder
    EXPECT_EQ(" ", labelOf(d, noLeftShoulder));
    std::string label;
    EXPECT_EQ(0, d.detect_action({}, label));
    EXPECT_EQ(" ", label);
}

TEST(PoseDetectorTest, HalfHeartLimitsAreDoubled) {
    // The same raised arm as class 8 (half-heart-L) and as class 6 (moe-L),
    // with limits the jittered pose only meets when doubled.
    const JointFrame f = cpmFrame(leftArmUp());
    for (int cls : {6, 8}) {
        std::vector<ClassModel> m(9, fit(farAway(), kArms, 9));
        m[size_t(cls - 1)] = fit(basePose(), kArms, 5, 1e9f, 0.f);
        // Residual limit between r and 2r of the frame under this model.
        PoseDetector probe;
        m[size_t(cls - 1)].residual = 1e9f;
        std::string bytes = modelBytes(m);
        ASSERT_EQ(0, probe.init_model_from_buf(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()));
        ASSERT_EQ(cls, probe.pose_classify([&] {
            JointFrame n(17);
            const Shape s = leftArmUp();
            for (int k = 0; k < 17; ++k) n[size_t(k)] = {s[size_t(k)].x, s[size_t(k)].y, true};
            return n;
        }()));
        // Residual of the raised arm against the arms-down mean: the elbow
        // and wrist moves, less what two components explain; bounded above
        // by the full squared move.
        float full = 0.f;
        const Shape a = leftArmUp(), b = basePose();
        for (int k : {7, 9}) full += (a[size_t(k)] - b[size_t(k)]).dot(a[size_t(k)] - b[size_t(k)]);
        m[size_t(cls - 1)].residual = 0.6f * full;
        bytes = modelBytes(m);
        PoseDetector d;
        ASSERT_EQ(0, d.init_model_from_buf(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()));
        const std::string got = labelOf(d, f);
        if (cls == 8)
            EXPECT_EQ("half-heart-L", got);
        else
            EXPECT_EQ(" ", got);
    }
}

TEST(PoseDetectorTest, MalformedModelsAreRefusedAndNotKept) {
    const std::string good = modelBytes(standardModel());
    struct Case {
        const char* what;
        std::string bytes;
    };
    std::vector<ClassModel> shortMean = standardModel();
    shortMean[2].mean.pop_back();
    std::vector<ClassModel> eight = standardModel();
    eight.pop_back();
    const std::vector<Case> cases = {
        {"three threshold vectors", modelBytes(standardModel(), 3)},
        {"truncated", good.substr(0, good.size() - 5)},
        {"trailing bytes", good + "xxxx"},
        {"eight classes", modelBytes(eight)},
        {"short mean", modelBytes(shortMean)},
        {"huge count", std::string("\xff\xff\xff\x7f", 4) + good},
    };
    for (const Case& c : cases) {
        PoseDetector d;
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(-1, d.init_model_from_buf(reinterpret_cast<const unsigned char*>(c.bytes.data()), c.bytes.size()))
            << c.what;
        ::testing::internal::GetCapturedStderr();
        EXPECT_FALSE(d.loaded()) << c.what;
    }
    PoseDetector d;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(-1, d.init_model("/nonexistent/pose.model"));
    EXPECT_NE(std::string::npos, ::testing::internal::GetCapturedStderr().find("VORPA_E_LOG file open failed!\n"));
}

}  // namespace
}  // namespace action_detection
}  // namespace vorpa
