#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "vision/modules/action_recognition/src/ActionRecognition.h"

extern "C" {
using namespace vorpa::module::action_recognition;
int32_t ActionRecognition_CreateHandle(void** handle);
int32_t ActionRecognition_SetParamF(void* handle, int32_t kind, float value);
int32_t ActionRecognition_SetSkeletonHandle(void* handle, void* skeleton);
int32_t ActionRecognition_SetTemplateParams(void* handle, const float* feat, int32_t num, const int32_t* centerNum,
                                            const float* weights, const float* low, const float* high,
                                            const float* threshold);
ActionRecognitionTemplate* ActionRecognition_LoadTemplateFromBuff(void* handle, const char* buffer, int64_t length);
int32_t ActionRecognition_FreeTemplateMemory(ActionRecognitionTemplate* t);
int32_t ActionRecognition_DO(void* handle, const ActionRecognitionArgs* args, ActionRecognitionRet* ret);
ActionRecognitionRet* ActionRecognition_MallocResultMemory(void* handle);
int32_t ActionRecognition_FreeResultMemory(ActionRecognitionRet* r);
int32_t ActionRecognition_LoadModelFromBuff(void* handle, int32_t modelType, const char* buffer, int32_t length);
int32_t ActionRecognition_ReleaseHandle(void* handle);
}

namespace vorpa {
namespace module {
namespace action_recognition {
namespace {

// One person whose backbone channel l holds the constant (l + offset) and
// whose heat maps are `peak` at one cell of each joint (others `weak`).
struct Person {
    std::vector<float> feat = std::vector<float>(kBackboneFeatDim);
    std::vector<float> heat = std::vector<float>(kHeatmapDim, 0.f);
    Person(float offset, float peak = 1.f, int strongJoints = 17) {
        for (int l = 0; l < kChannels; ++l)
            for (int i = 0; i < 108; ++i) feat[size_t(l) * 108 + size_t(i)] = float(l) + offset;
        for (int j = 0; j < 17; ++j) heat[size_t(j) * 432 + 100] = j - 5 < strongJoints ? peak : 0.1f;
    }
};

std::vector<float> featureOf(const Person& p) {
    std::vector<float> f(kFeatureLength);
    float scores[kValidJointNum];
    PoseFeature(p.feat.data(), p.heat.data(), f.data(), scores);
    return f;
}

class ActionRecognitionTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(0, ActionRecognition_CreateHandle(&m_handle));
        m_ret = ActionRecognition_MallocResultMemory(m_handle);
        ASSERT_NE(nullptr, m_ret);
        ASSERT_EQ(0, ActionRecognition_SetParamF(m_handle, 1, 1.f));
    }
    void TearDown() override {
        ActionRecognition_FreeResultMemory(m_ret);
        ActionRecognition_ReleaseHandle(m_handle);
    }
    int run(const std::vector<Person>& people) {
        m_feat.clear();
        m_heat.clear();
        for (const Person& p : people) {
            m_feat.insert(m_feat.end(), p.feat.begin(), p.feat.end());
            m_heat.insert(m_heat.end(), p.heat.begin(), p.heat.end());
        }
        ActionRecognitionArgs a{};
        a.backbone_feat = m_feat.data();
        a.backbone_feat_dim = kBackboneFeatDim;
        a.heatmap = m_heat.data();
        a.heatmap_dim = kHeatmapDim;
        a.target_num = int32_t(people.size());
        return ActionRecognition_DO(m_handle, &a, m_ret);
    }

    void* m_handle = nullptr;
    ActionRecognitionRet* m_ret = nullptr;
    std::vector<float> m_feat, m_heat;
};

TEST_F(ActionRecognitionTest, PoseFeatureAveragesChannelsUnderEachJoint) {
    const std::vector<float> f = featureOf(Person(2.f));
    for (int k = 0; k < kValidJointNum; ++k)
        for (int l = 0; l < kChannels; ++l) EXPECT_FLOAT_EQ(float(l) + 2.f, f[size_t(k * kChannels + l)]);
    Person empty(2.f, 0.f);
    for (float& v : empty.heat) v = 0.f;
    for (float v : featureOf(empty)) EXPECT_EQ(0.f, v);  // nothing to average over
}

TEST_F(ActionRecognitionTest, ModeOneArgumentChecks) {
    Person p(0.f);
    const struct {
        int feat, heat, targets;
        bool nullFeat;
        const char* line;
    } cases[] = {{6912, 7344, 6, false, "exceeds m_max_target_num"}, {6912, 7344, 0, false, "target_num is invalid"},
                 {6911, 7344, 1, false, "backbone_feat_dim"},       {6912, 11232, 1, false, "heatmap_dim"},
                 {6912, 7344, 1, true, "backbone_feat cannot be nullptr"}};
    for (const auto& c : cases) {
        ActionRecognitionArgs a{};
        a.backbone_feat = c.nullFeat ? nullptr : p.feat.data();
        a.backbone_feat_dim = c.feat;
        a.heatmap = p.heat.data();
        a.heatmap_dim = c.heat;
        a.target_num = c.targets;
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(-104, ActionRecognition_DO(m_handle, &a, m_ret)) << c.line;
        EXPECT_NE(std::string::npos, ::testing::internal::GetCapturedStderr().find(c.line)) << c.line;
        EXPECT_FALSE(m_ret->is_ready);
    }
}

TEST_F(ActionRecognitionTest, NoTemplatesLabelEveryoneMinusOne) {
    ASSERT_EQ(0, ActionRecognition_SetTemplateParams(m_handle, nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr));
    ASSERT_EQ(0, run({Person(0.f), Person(1.f)}));
    EXPECT_TRUE(m_ret->is_ready);
    EXPECT_EQ(2, m_ret->target_num);
    EXPECT_EQ(-1, m_ret->labels[0]);
    EXPECT_EQ(-1, m_ret->labels[1]);
    EXPECT_EQ(1, m_ret->is_valid[1]);
}

TEST_F(ActionRecognitionTest, TheBetterCentreScoresItsTemplateAndPicksTheLabel) {
    // Template 0: two centres, the second matching person offset 3; template
    // 1: one centre far away.
    std::vector<float> feat;
    for (float o : {10.f, 3.f, 20.f}) {
        const std::vector<float> f = featureOf(Person(o));
        feat.insert(feat.end(), f.begin(), f.end());
    }
    const int32_t centres[2] = {2, 1};
    const float low[3] = {0.f, 0.f, 0.f}, high[3] = {10.f, 10.f, 10.f}, threshold[2] = {0.4f, 0.4f};
    ASSERT_EQ(0, ActionRecognition_SetTemplateParams(m_handle, feat.data(), 2, centres, nullptr, low, high, threshold));
    ASSERT_EQ(0, run({Person(3.f)}));
    // Distance 0 at the matching centre: (10 - 0) x 0.03 / 10 + 0.5 = 0.53.
    EXPECT_NEAR(0.53f, m_ret->scores[0], 1e-6f);
    EXPECT_EQ(0.f, m_ret->scores[1]);  // far: clamped at 0
    EXPECT_EQ(0, m_ret->labels[0]);
    for (int k = 0; k < kValidJointNum; ++k) EXPECT_EQ(0.f, m_ret->kpt_dists[k]);  // the matching centre's distances

    const float strict[2] = {0.6f, 0.6f};
    ASSERT_EQ(0, ActionRecognition_SetTemplateParams(m_handle, feat.data(), 2, centres, nullptr, low, high, strict));
    ASSERT_EQ(0, run({Person(3.f)}));
    EXPECT_EQ(-1, m_ret->labels[0]);  // below its template's threshold
}

TEST_F(ActionRecognitionTest, WeakJointsWeighLessWithoutKeypointWeights) {
    const std::vector<float> centre = featureOf(Person(0.f));
    const float low[1] = {0.f}, high[1] = {1e6f};
    ASSERT_EQ(0, ActionRecognition_SetTemplateParams(m_handle, centre.data(), 1, nullptr, nullptr, low, high, nullptr));
    ASSERT_EQ(0, run({Person(1.f, 1.f)}));
    const float strong = m_ret->scores[0];
    ASSERT_EQ(0, run({Person(1.f, 0.2f)}));  // same features, weaker heat maps
    EXPECT_GT(m_ret->scores[0], strong);
}

TEST_F(ActionRecognitionTest, EqualLowAndHighIsAStep) {
    const std::vector<float> centre = featureOf(Person(0.f));
    const float low[1] = {5.f}, high[1] = {5.f};
    ASSERT_EQ(0, ActionRecognition_SetTemplateParams(m_handle, centre.data(), 1, nullptr, nullptr, low, high, nullptr));
    ASSERT_EQ(0, run({Person(0.f), Person(9.f)}));
    EXPECT_EQ(1.f, m_ret->scores[0]);
    EXPECT_EQ(0.f, m_ret->scores[1]);
}

TEST_F(ActionRecognitionTest, TemplatesAreValidatedBeforeAnythingIsReplaced) {
    const std::vector<float> centre = featureOf(Person(0.f));
    const float low[1] = {0.f}, high[1] = {10.f};
    ASSERT_EQ(0, ActionRecognition_SetTemplateParams(m_handle, centre.data(), 1, nullptr, nullptr, low, high, nullptr));
    const int32_t bad[2] = {1, 6};
    std::vector<float> two(size_t(7) * kFeatureLength);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(-104, ActionRecognition_SetTemplateParams(m_handle, two.data(), 2, bad, nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(-104, ActionRecognition_SetTemplateParams(m_handle, nullptr, 1, nullptr, nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(-104, ActionRecognition_SetTemplateParams(m_handle, two.data(), 51, nullptr, nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(-104, ActionRecognition_SetTemplateParams(m_handle, two.data(), -1, nullptr, nullptr, nullptr, nullptr, nullptr));
    ::testing::internal::GetCapturedStderr();
    ASSERT_EQ(0, run({Person(0.f)}));  // the earlier templates still score
    EXPECT_NEAR(0.53f, m_ret->scores[0], 1e-6f);

    // Mode 1 needs low and high parameters.
    ASSERT_EQ(0, ActionRecognition_SetTemplateParams(m_handle, centre.data(), 1, nullptr, nullptr, nullptr, nullptr, nullptr));
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(-101, run({Person(0.f)}));
    EXPECT_NE(std::string::npos, ::testing::internal::GetCapturedStderr().find("low and high"));
}

std::string templateBuffer(const std::vector<std::vector<float>>& centres, float low, float high, float threshold) {
    std::vector<float> v = {float(centres.size())};
    for (size_t j = 0; j < centres.size(); ++j) {
        v.push_back(low);
        v.push_back(high);
    }
    v.push_back(threshold);
    for (const auto& c : centres) v.insert(v.end(), c.begin(), c.end());
    for (size_t j = 0; j < centres.size(); ++j)
        for (int k = 0; k < kValidJointNum; ++k) v.push_back(1.f + float(k));
    return std::string(reinterpret_cast<const char*>(v.data()), v.size() * sizeof(float));
}

TEST_F(ActionRecognitionTest, TemplateBuffersRoundTripAndCutRecordsFail) {
    const std::vector<float> a = featureOf(Person(1.f)), b = featureOf(Person(2.f));
    const std::string buf = templateBuffer({a, b}, 1.f, 2.f, 0.5f) + templateBuffer({b}, 3.f, 4.f, 0.7f);
    EXPECT_EQ(size_t(8 + 3128 * 2 + 8 + 3128), buf.size());
    ActionRecognitionTemplate* t = ActionRecognition_LoadTemplateFromBuff(m_handle, buf.data(), int64_t(buf.size()));
    ASSERT_NE(nullptr, t);
    EXPECT_EQ(2, t->template_num);
    EXPECT_EQ(2, t->center_num[0]);
    EXPECT_EQ(1, t->center_num[1]);
    EXPECT_EQ(3.f, t->low_param[2]);
    EXPECT_EQ(4.f, t->high_param[2]);
    EXPECT_EQ(0.7f, t->threshold[1]);
    EXPECT_EQ(b[5], t->feat[kFeatureLength + 5]);
    EXPECT_EQ(12.f, t->kpt_weights[3 * kValidJointNum - 1]);
    ASSERT_EQ(0, ActionRecognition_SetTemplateParams(m_handle, t->feat, t->template_num, t->center_num, t->kpt_weights,
                                                     t->low_param, t->high_param, t->threshold));
    EXPECT_EQ(0, ActionRecognition_FreeTemplateMemory(t));

    const struct {
        std::string bytes;
    } bad[] = {{buf.substr(0, buf.size() - 4)}, {templateBuffer({a}, 0.f, 1.f, 0.f).replace(0, 4, "\0\0\xc0\x40", 4)},
               {std::string("\0\0\x80\x3f", 4)}};
    for (const auto& c : bad) {
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(nullptr, ActionRecognition_LoadTemplateFromBuff(m_handle, c.bytes.data(), int64_t(c.bytes.size())));
        ::testing::internal::GetCapturedStderr();
    }
    EXPECT_EQ(nullptr, ActionRecognition_LoadTemplateFromBuff(nullptr, buf.data(), int64_t(buf.size())));
    EXPECT_EQ(0, ActionRecognition_FreeTemplateMemory(nullptr));
}

TEST_F(ActionRecognitionTest, HandleAndModeErrors) {
    EXPECT_EQ(-108, ActionRecognition_DO(nullptr, nullptr, m_ret));
    EXPECT_EQ(-104, ActionRecognition_SetParamF(m_handle, 3, 1.f));
    EXPECT_EQ(-108, ActionRecognition_SetSkeletonHandle(m_handle, nullptr));
    EXPECT_EQ(-109, ActionRecognition_LoadModelFromBuff(m_handle, 0, nullptr, 0));
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(-5, ActionRecognition_LoadModelFromBuff(m_handle, 0, "nonsense", 8));
    ActionRecognition_SetParamF(m_handle, 1, 2.f);
    ActionRecognitionArgs a{};
    EXPECT_EQ(-104, ActionRecognition_DO(m_handle, &a, m_ret));
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos, log.find("Invalid Mode"));
    EXPECT_EQ(nullptr, ActionRecognition_MallocResultMemory(nullptr));
    EXPECT_EQ(-108, ActionRecognition_ReleaseHandle(nullptr));
}

}  // namespace
}  // namespace action_recognition
}  // namespace module
}  // namespace vorpa

#include "vision/modules/skeleton/tests/SkeletonFixtures.h"

extern "C" {
int32_t SK_CreateHandle(void** handle);
int32_t SK_InitModelFromBuf(void* handle, const char* data, int64_t size);
int32_t SK_SetParamF(void* handle, int32_t kind, float value);
int32_t SK_ReleaseHandle(void* handle);
}

namespace vorpa {
namespace module {
namespace action_recognition {
namespace {

TEST(ActionRecognitionSkeletonTest, ModeZeroScoresThePeopleOfAnAttachedSkeletonHandle) {
    using namespace vorpa::skeleton::testing;
    auto lines = netParamLines(1, 0, 3);
    lines[7] = "17";
    lines[8] = "feat";
    lines[9] = "64";
    lines[11] = "coco";
    lines[13] = "17";
    const std::string pkg =
        skeletonPackage(skeletonNet(vorpa::testing::NetForm::kInt8, true, 224, 128, true), cocoSingleNet(),
                        joinLines(lines));
    void* skeleton = nullptr;
    ASSERT_EQ(0, SK_CreateHandle(&skeleton));
    ASSERT_EQ(0, SK_InitModelFromBuf(skeleton, pkg.data(), int64_t(pkg.size())));
    ASSERT_EQ(0, SK_SetParamF(skeleton, 4, 1.f));

    void* handle = nullptr;
    ASSERT_EQ(0, ActionRecognition_CreateHandle(&handle));
    ActionRecognitionRet* ret = ActionRecognition_MallocResultMemory(handle);
    ASSERT_EQ(0, ActionRecognition_SetSkeletonHandle(handle, skeleton));
    const std::vector<float> centre(kFeatureLength, 0.f);
    ASSERT_EQ(0, ActionRecognition_SetTemplateParams(handle, centre.data(), 1, nullptr, nullptr, nullptr, nullptr,
                                                     nullptr));
    const cv::Mat frame = figureFrame(128, 224, {{6, 8}});
    ActionRecognitionArgs args{};
    args.image = frame.data;
    args.pixel_format = kPixelFormat_BGR888;
    args.image_width = frame.cols;
    args.image_height = frame.rows;
    args.image_stride = int32_t(frame.step);
    args.orient = kClockwiseRotate_0;
    ASSERT_EQ(0, ActionRecognition_DO(handle, &args, ret));  // detection: nobody delivered yet
    EXPECT_FALSE(ret->is_ready);
    ASSERT_EQ(0, ActionRecognition_DO(handle, &args, ret));
    ASSERT_TRUE(ret->is_ready);
    ASSERT_EQ(1, ret->target_num);
    EXPECT_EQ(0, ret->tracking_IDs[0]);
    EXPECT_EQ(1, ret->is_valid[0]);
    EXPECT_EQ(1, ret->keypoints[1].is_detect);  // the neck, made from the shoulders
    EXPECT_GE(ret->scores[0], 0.f);
    EXPECT_LE(ret->scores[0], 1.f);
    EXPECT_GT(ret->rects[0].right, ret->rects[0].left);

    ActionRecognition_FreeResultMemory(ret);
    ActionRecognition_ReleaseHandle(handle);
    SK_ReleaseHandle(skeleton);
}

TEST(ActionRecognitionSkeletonTest, StillImageModeScoresOnTheFirstFrame) {
    using namespace vorpa::skeleton::testing;
    auto lines = netParamLines(1, 0, 3);
    lines[7] = "17";
    lines[8] = "feat";
    lines[9] = "64";
    lines[11] = "coco";
    lines[13] = "17";
    const std::string pkg =
        skeletonPackage(skeletonNet(vorpa::testing::NetForm::kInt8, true, 224, 128, true), cocoSingleNet(),
                        joinLines(lines));
    void* skeleton = nullptr;
    ASSERT_EQ(0, SK_CreateHandle(&skeleton));
    ASSERT_EQ(0, SK_InitModelFromBuf(skeleton, pkg.data(), int64_t(pkg.size())));
    ASSERT_EQ(0, SK_SetParamF(skeleton, 4, 1.f));

    void* handle = nullptr;
    ASSERT_EQ(0, ActionRecognition_CreateHandle(&handle));
    ActionRecognitionRet* ret = ActionRecognition_MallocResultMemory(handle);
    ASSERT_EQ(0, ActionRecognition_SetSkeletonHandle(handle, skeleton));
    ASSERT_EQ(0, ActionRecognition_SetParamF(handle, 2, 1.f));
    const std::vector<float> centre(kFeatureLength, 0.f);
    ASSERT_EQ(0, ActionRecognition_SetTemplateParams(handle, centre.data(), 1, nullptr, nullptr, nullptr, nullptr,
                                                     nullptr));
    const cv::Mat frame = figureFrame(128, 224, {{6, 8}});
    ActionRecognitionArgs args{};
    args.image = frame.data;
    args.pixel_format = kPixelFormat_BGR888;
    args.image_width = frame.cols;
    args.image_height = frame.rows;
    args.image_stride = int32_t(frame.step);
    args.orient = kClockwiseRotate_0;
    // The still-image estimation detects and refines in one call, so the
    // first frame already has its person; video mode needs a second frame.
    ASSERT_EQ(0, ActionRecognition_DO(handle, &args, ret));
    ASSERT_TRUE(ret->is_ready);
    ASSERT_EQ(1, ret->target_num);
    EXPECT_EQ(1, ret->is_valid[0]);
    EXPECT_GT(ret->rects[0].right, ret->rects[0].left);

    // Any other value is refused before the skeleton runs.
    ASSERT_EQ(0, ActionRecognition_SetParamF(handle, 2, 2.f));
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(-104, ActionRecognition_DO(handle, &args, ret));
    EXPECT_NE(std::string::npos, ::testing::internal::GetCapturedStderr().find("Invalid video_or_image value"));
    EXPECT_FALSE(ret->is_ready);

    ActionRecognition_FreeResultMemory(ret);
    ActionRecognition_ReleaseHandle(handle);
    SK_ReleaseHandle(skeleton);
}

}  // namespace
}  // namespace action_recognition
}  // namespace module
}  // namespace vorpa
