#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vision/api/ActionApi.h"
#include "vision/core/testing/TestNets.h"
#include "vision/modules/action_detection/src/ActionDetection.h"

extern "C" {
int32_t AD_CreateHandler(void** handle);
int32_t AD_InitModel(void* handle, const char* path, int64_t type);
int32_t AD_InitModelFromBuf(void* handle, const char* data, int64_t size, int64_t type);
int32_t AD_DoActionDetection(void* handle, const vision::ActionDetectInput* input, int64_t* actions);
int32_t AD_ReleaseHandle(void* handle);
}

namespace vorpa {
namespace action_detection {
namespace {

// A detector with a fixed answer that counts its loads.
class FixedDetector : public BaseActionDetector {
public:
    explicit FixedDetector(std::string label, int* loads = nullptr) : m_label(std::move(label)), m_loads(loads) {}
    int init_model(const std::string&) override { return load(); }
    int init_model_from_buf(const unsigned char*, size_t) override { return load(); }
    int detect_action(const std::vector<JointFrame>&, std::string& label) const override {
        label = m_label;
        return 0;
    }

private:
    int load() {
        if (m_loads) ++*m_loads;
        return 0;
    }
    std::string m_label;
    int* m_loads;
};

// The sequence detector with a scripted network.
class ScriptedSequence : public TembaroActionDetector {
public:
    explicit ScriptedSequence(std::vector<float> prob) : m_prob(std::move(prob)) {}
    bool classify(const std::vector<float>& input, std::vector<float>& prob) const override {
        if (input.size() != 1700) return false;
        prob = m_prob;
        return true;
    }

private:
    std::vector<float> m_prob;
};

JointFrame fullCpmFrame(float dx = 0.f) {
    JointFrame f;
    for (int i = 0; i < 18; ++i) f.push_back({100.f + 10.f * float(i % 4) + dx, 100.f + 20.f * float(i / 4), true});
    return f;
}

vision::ActionDetectInput inputOf(const JointFrame& f, int64_t flags) {
    vision::ActionDetectInput in{};
    for (int i = 0; i < 18; ++i) in.points[i] = {f[size_t(i)].x, f[size_t(i)].y, uint8_t(f[size_t(i)].detected)};
    in.kind = flags;
    return in;
}

TEST(ActionDetectionTest, FlagsSelectTheDetectorsAndTheirMasksAdd) {
    void* h = nullptr;
    ASSERT_EQ(0, AD_CreateHandler(&h));
    auto* a = static_cast<BaseStreamAnalyzer*>(h);
    a->set_detector(AD_MODEL_STATIC, std::make_unique<FixedDetector>("T-shape"), true);
    a->set_detector(AD_MODEL_SEQUENCE, std::make_unique<ScriptedSequence>(std::vector<float>{0.f, 0.9f, 0.f, 0.f}),
                    true);
    int64_t actions = -1;
    for (int frame = 1; frame <= 30; ++frame) {
        const vision::ActionDetectInput in = inputOf(fullCpmFrame(float(frame)), frame == 10 ? 0 : 3);
        ASSERT_EQ(0, AD_DoActionDetection(h, &in, &actions));
        if (frame == 10)
            EXPECT_EQ(0, actions);  // nothing asked
        else if (frame < 30)
            EXPECT_EQ(4, actions) << frame;  // the sequence needs 30 frames
        else
            EXPECT_EQ(4 + 128, actions);
    }
    EXPECT_EQ(-3, AD_DoActionDetection(h, nullptr, &actions));
    const vision::ActionDetectInput any = inputOf(fullCpmFrame(), 1);
    EXPECT_EQ(-16, AD_DoActionDetection(nullptr, &any, &actions));
    EXPECT_EQ(0, AD_ReleaseHandle(h));
    EXPECT_EQ(-3, AD_CreateHandler(nullptr));
}

TEST(ActionDetectionTest, UnloadedDetectorsAndSecondLoads) {
    void* h = nullptr;
    ASSERT_EQ(0, AD_CreateHandler(&h));
    auto* a = static_cast<BaseStreamAnalyzer*>(h);
    int loads = 0;
    a->set_detector(AD_MODEL_STATIC, std::make_unique<FixedDetector>("swag-L", &loads), false);
    int64_t actions = -1;
    const vision::ActionDetectInput in = inputOf(fullCpmFrame(), 1);
    ASSERT_EQ(0, AD_DoActionDetection(h, &in, &actions));
    EXPECT_EQ(0, actions);  // no model: no answer
    ASSERT_EQ(0, AD_InitModelFromBuf(h, "x", 1, 1));
    ASSERT_EQ(0, AD_InitModelFromBuf(h, "x", 1, 1));
    EXPECT_EQ(1, loads);
    ASSERT_EQ(0, AD_DoActionDetection(h, &in, &actions));
    EXPECT_EQ(8, actions);
    EXPECT_EQ(-3, AD_InitModelFromBuf(h, nullptr, 1, 1));
    EXPECT_EQ(-16, AD_InitModelFromBuf(nullptr, "x", 1, 1));
    EXPECT_EQ(-3, AD_InitModel(h, nullptr, 1));
    EXPECT_EQ(0, AD_InitModel(h, "/nonexistent", 7));  // other types do nothing
    AD_ReleaseHandle(h);

    // A sequence package that cannot be opened fails and is retried later.
    ASSERT_EQ(0, AD_CreateHandler(&h));
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(-5, AD_InitModelFromBuf(h, "garbage!", 8, 2));
    EXPECT_NE(std::string::npos, ::testing::internal::GetCapturedStderr().find("InitModel failed"));
    const vision::ActionDetectInput seq = inputOf(fullCpmFrame(), 2);
    for (int i = 0; i < 31; ++i) ASSERT_EQ(0, AD_DoActionDetection(h, &seq, &actions));
    EXPECT_EQ(0, actions);
    AD_ReleaseHandle(h);
}

// A sequence package whose network answers `prob` whatever the input.
std::string sequencePackage(const std::vector<float>& prob) {
    vorpa::testing::TestNetBuilder b(vorpa::testing::NetForm::kFloat, 20, 17, 5);
    b.GlobalPool("g", "data").Constant("prob", "g", prob);
    return vorpa::testing::PackNets({vorpa::testing::ModelOf("actdet", b.Build({"prob"}))}, "action_detection");
}

TEST(ActionDetectionTest, SequenceNetworkFromAPackageReportsItsAction) {
    const struct {
        std::vector<float> prob;
        bool legsMissing;
        int64_t bit;
    } cases[] = {{{0.f, 0.8f, 0.1f, 0.1f}, true, 128},   // arm circling needs no legs
                 {{0.f, 0.1f, 0.85f, 0.05f}, true, 0},   // stomping does
                 {{0.f, 0.1f, 0.85f, 0.05f}, false, 256},
                 {{0.f, 0.05f, 0.1f, 0.85f}, false, 512},
                 {{0.9f, 0.05f, 0.f, 0.f}, false, 0}};
    for (const auto& c : cases) {
        void* h = nullptr;
        ASSERT_EQ(0, AD_CreateHandler(&h));
        const std::string pkg = sequencePackage(c.prob);
        ASSERT_EQ(0, AD_InitModelFromBuf(h, pkg.data(), int64_t(pkg.size()), 2));
        JointFrame f = fullCpmFrame();
        if (c.legsMissing)
            for (int k : {9, 10, 12, 13}) f[size_t(k)].detected = false;  // cpm knees and ankles
        int64_t actions = -1;
        for (int i = 0; i < 30; ++i) {
            const vision::ActionDetectInput in = inputOf(f, 2);
            ASSERT_EQ(0, AD_DoActionDetection(h, &in, &actions));
        }
        EXPECT_EQ(c.bit, actions) << c.prob[1] << " " << c.prob[2];
        AD_ReleaseHandle(h);
    }
}

TEST(ActionDetectionTest, CompletenessAllowsTwoIncompleteFramesAndIgnoresLegsForArmCircling) {
    auto clip = [](int incomplete, bool legsMissing) {
        std::vector<JointFrame> c(20, JointFrame(17, JointPoint{0.f, 0.f, true}));
        for (JointFrame& f : c)
            if (legsMissing)
                for (int k = 13; k <= 16; ++k) f[size_t(k)].detected = false;
        for (int i = 0; i < incomplete; ++i) c[size_t(i)][2].detected = false;
        return c;
    };
    const struct {
        int cls;
        float p;
        int incomplete;
        bool legsMissing;
        bool ok;
    } cases[] = {{1, 0.8f, 0, true, true},   {2, 0.8f, 0, true, false}, {3, 0.9f, 0, true, false},
                 {2, 0.9f, 2, false, true},  {2, 0.9f, 3, false, false}, {1, 0.79f, 0, false, false},
                 {1, 0.95f, 2, true, true}};
    for (const auto& c : cases)
        EXPECT_EQ(c.ok, TembaroActionDetector::check_canonicity(clip(c.incomplete, c.legsMissing), c.cls, c.p))
            << c.cls << " " << c.p << " " << c.incomplete;
}

TEST(ActionDetectionTest, WeakBestClassTriesTheNextWindowAndReportsNothing) {
    ScriptedSequence d({0.f, 0.79f, 0.f, 0.f});
    std::vector<JointFrame> history(30, fullCpmFrame());
    std::string label;
    ASSERT_EQ(0, d.detect_action(history, label));
    EXPECT_EQ("", label);  // no window yields an action: the label stays as given
    history.pop_back();
    ASSERT_EQ(0, d.detect_action(history, label));
    EXPECT_EQ(" ", label);  // 29 frames
}

TEST(ActionDetectionTest, ResamplingPicksTheTruncatedFramePositions) {
    auto tagged = [](int n) {
        std::vector<JointFrame> c;
        for (int i = 0; i < n; ++i) c.push_back(JointFrame(1, JointPoint{float(i), 0.f, true}));
        return c;
    };
    const struct {
        int n;
        std::vector<int> frames;
    } cases[] = {{5, {0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 3, 3, 3, 3, 4}},
                 {30, {0, 1, 3, 4, 6, 7, 9, 10, 12, 13, 15, 16, 18, 19, 21, 22, 24, 25, 27, 29}}};
    for (const auto& c : cases) {
        std::vector<JointFrame> out;
        sample_to_length(tagged(c.n), out, 20);
        ASSERT_EQ(20u, out.size());
        for (size_t i = 0; i < 20; ++i) EXPECT_EQ(float(c.frames[i]), out[i][0].x) << c.n << " at " << i;
    }
}

TEST(ActionDetectionTest, JointSetsAndNormalisation) {
    EXPECT_EQ(-1, joint_set().get_joint_index("Neck"));
    EXPECT_EQ(5, joint_set().get_joint_index("Lsh"));
    JonitSet unknown;
    ::testing::internal::CaptureStderr();
    unknown.init_set_by_name("mpii");
    EXPECT_NE(std::string::npos, ::testing::internal::GetCapturedStderr().find("Unknown JointSet name [mpii]"));
    EXPECT_TRUE(unknown.joints.empty());
    JonitSet cpm, coco;
    cpm.init_set_by_name("cpm");
    coco.init_set_by_name("coco");
    EXPECT_NEAR(0.079, cpm.sigmas[2], 1e-12);
    JointFrame out;
    convert_joints(cpm, coco, fullCpmFrame(), out);
    ASSERT_EQ(17u, out.size());
    EXPECT_EQ(fullCpmFrame()[5].x, out[5].x);  // Lsh is cpm 5 and coco 5
    EXPECT_EQ(fullCpmFrame()[2].x, out[6].x);  // Rsh

    // Undetected points normalise to (-1, -1) and have no velocity.
    std::vector<JointFrame> clip(20, JointFrame(17, JointPoint{10.f, 10.f, true}));
    for (int k : {5, 6}) clip[0][size_t(k)].x = 20.f;  // a moving frame
    clip[1][3].detected = false;
    ActionPreprocessing pre;
    ASSERT_EQ(0, pre.action_preprocessing(clip));
    const std::vector<float>& d = pre.data();
    ASSERT_EQ(1700u, d.size());
    const float* missing = d.data() + (1 * 17 + 3) * 5;
    EXPECT_EQ(-1.f, missing[0]);
    EXPECT_EQ(-1.f, missing[1]);
    EXPECT_EQ(0.f, missing[2]);
    EXPECT_EQ(0.f, missing[3]);
    EXPECT_EQ(0.f, missing[4]);
    EXPECT_EQ(1.f, d[(1 * 17 + 4) * 5 + 2]);
    EXPECT_EQ(0.f, d[(0 * 17 + 4) * 5 + 3]);  // the first frame has no previous one
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(-1, pre.action_preprocessing({}));
    ::testing::internal::GetCapturedStderr();
}

TEST(ActionDetectionTest, HistoryKeepsTheLastThirtyFrames) {
    HistoryQue q;
    q.set_max_len(30);
    for (int i = 0; i < 35; ++i) q.push_and_pop(JointFrame(1, JointPoint{float(i), 0.f, true}));
    EXPECT_EQ(30, q.length());
    EXPECT_TRUE(q.is_full());
    std::vector<JointFrame> out;
    q.get_elems(0, 1, out);
    ASSERT_EQ(2u, out.size());
    EXPECT_EQ(5.f, out[0][0].x);
}

}  // namespace
}  // namespace action_detection
}  // namespace vorpa
