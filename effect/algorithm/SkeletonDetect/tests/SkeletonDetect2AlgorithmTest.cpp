// The skeleton wrapper against the scripted skeleton and action-detection
// modules: model loading, the action classifiers per option, the body record
// and its events, the body count and force detection.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "effect/algorithm/SkeletonDetect/SkeletonDetect2Algorithm.h"
#include "effect/base/EffectManager.h"
#include "effect/base/ResourceFinder.h"
#include "effect/base/VqeAlgorithmArrayExtParam.h"
#include "effect/effect_framework/algorithm/AlgorithmFactory.h"
#include "effect/effect_framework/algorithm/AlgorithmResultActionDetect.h"
#include "effect/effect_framework/algorithm/AlgorithmResultSkeleton.h"
#include "effect/effect_framework/event/IEventProducer.h"
#include "effect/effect_framework/event/VqeEvent.h"
#include "render_core/core/CBundle.h"
#include "vision/api/testing/ScriptedActionModules.h"
#include "vision/api/testing/ScriptedSkeletonModule.h"

using VQE::SkeletonDetect2Algorithm;
using vision::testing::ScriptedActionDetectModule;
using vision::testing::ScriptedSkeletonModule;

namespace {

constexpr uint64_t kStatic = 1ull << 56;
constexpr uint64_t kSequence = 1ull << 57;

struct SkeletonModels {
    std::string path;
    SkeletonModels() {
        char name[] = "/tmp/calv_skel_XXXXXX";
        path = mkdtemp(name);
        mkdir((path + "/skeleton_model").c_str(), 0755);
        mkdir((path + "/actionmodel").c_str(), 0755);
        std::ofstream(path + "/skeleton_model/zv_skeleton_v7.0.model") << "skeleton";
        std::ofstream(path + "/actionmodel/zv_pose_detection_v3.0.model") << "pose";
        std::ofstream(path + "/actionmodel/zv_action_detection_v5.0.model") << "action";
    }
    ~SkeletonModels() {
        ResFinder::GetResCollect()->detach(this);
        std::system(("rm -rf " + path).c_str());
    }
};

struct SkeletonEvents : VQS::IEventProducer {
    std::vector<algorithm_result_skeleton_st> bodies;
    std::vector<algorithm_result_action_detect_st> actions;
    bool onBodies(const VQS::NtfEvent<algorithm_result_skeleton_st>* e) {
        bodies.push_back(e->m_data);
        return true;
    }
    bool onAction(const VQS::NtfEvent<algorithm_result_action_detect_st>* e) {
        actions.push_back(e->m_data);
        return true;
    }
};

ScriptedSkeletonModule::Person person(int32_t id) {
    ScriptedSkeletonModule::Person p{};
    p.id = id;
    p.box = {10, 20, 30, 40};
    for (int k = 0; k < vision::SK_KEY_POINT_NUM; ++k) p.points[k] = {float(k), float(k + 1), 0.5f, k % 2};
    return p;
}

class SkeletonWrapperTest : public ::testing::Test {
protected:
    void SetUp() override {
        events.InitEventSystem(effectManager.getEventSystem());
        ASSERT_TRUE(events.addConsumerFunc(&SkeletonEvents::onBodies));
        ASSERT_TRUE(events.addConsumerFunc(&SkeletonEvents::onAction));
        finder = std::make_unique<ResourceFinder>(
            &models, ResourceFinder::createFromFileDir(&models, models.path.c_str()), nullptr);
    }
    VqeRequirement requirement(uint64_t options) const {
        VqeRequirement req;
        req.setAlgorithm(11);
        req.algorithmParam = options;
        return req;
    }
    std::unique_ptr<SkeletonDetect2Algorithm> ready(uint64_t options) {
        auto w = std::make_unique<SkeletonDetect2Algorithm>();
        EXPECT_EQ(w->init(finder.get()), 0);
        EXPECT_EQ(w->enableAlgorithm(requirement(options)), 0);
        return w;
    }
    algorithm_result_skeleton_st* run(SkeletonDetect2Algorithm& w, float sx = 1, float sy = 1) {
        w.process(pixels.data(), 4, 2, 0, 0, bundle, sx, sy, &effectManager);
        effectManager.getEventSystem()->processNtf(10000);
        return static_cast<algorithm_result_skeleton_st*>(bundle.GetHandle("skeletondetect"));
    }
    void requireParam(const char* key, int value) {
        VRC::CBundle require;
        if (const VRC::CBundle* old = bundle.GetBundle("requireparam")) require = *old;
        require.SetInt(key, value);
        bundle.SetBundle("requireparam", require);
    }

    ScriptedSkeletonModule skeleton;
    ScriptedActionDetectModule action;
    SkeletonModels models;
    std::unique_ptr<ResourceFinder> finder;
    VQE::EffectManager effectManager;
    SkeletonEvents events;
    VRC::CBundle bundle;
    std::vector<uint8_t> pixels = std::vector<uint8_t>(32, 1);
};

}  // namespace

TEST_F(SkeletonWrapperTest, InitLoadsTheSkeletonModelAndFailsWithItsCodes) {
    auto w = ready(0);
    EXPECT_EQ(skeleton.count("SK_InitModelFromBuf(handle=h1, model=skeleton)"), 1);
    w.reset();
    EXPECT_EQ(skeleton.liveHandles(), 0);

    struct Case {
        const char* name;
        const char* function;
        int32_t answer;
        int code;
    } const cases[] = {
        {"no module", "SK_CreateHandle", -1, SkeletonDetect2Algorithm::kCreateFailed},
        {"model refused", "SK_InitModelFromBuf", -4, SkeletonDetect2Algorithm::kModelFailed},
        {"a positive load code is success", "SK_InitModelFromBuf", 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        skeleton.answers = {{c.function, c.answer}};
        SkeletonDetect2Algorithm failing;
        EXPECT_EQ(failing.init(finder.get()), c.code);
    }
    EXPECT_EQ(skeleton.liveHandles(), 0);
    EXPECT_EQ(skeleton.badReleases(), 0);

    skeleton.answers.clear();
    std::system(("rm " + models.path + "/skeleton_model/zv_skeleton_v7.0.model").c_str());
    SkeletonDetect2Algorithm missing;
    EXPECT_EQ(missing.init(finder.get()), SkeletonDetect2Algorithm::kModelFailed);
}

TEST_F(SkeletonWrapperTest, ActionOptionsMakeTheirClassifiersAndEveryBodyGetsAnActionEvent) {
    struct Case {
        const char* name;
        uint64_t options;
        std::vector<std::string> loads;
        int32_t firstId;
        uint64_t staticResult;
        uint64_t sequenceResult;
    } const cases[] = {
        {"static only", kStatic, {"model=pose, kind=1)"}, 7, 0x5, 0},
        {"sequence only", kSequence, {"model=action, kind=2)"}, 7, 0, 0x30},
        {"both",
         kStatic | kSequence,
         {"model=pose, kind=1)", "model=action, kind=2)"},
         7,
         0x5,
         0x30},
        {"no options", 0, {}, -1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        action.clearCalls();
        events.actions.clear();
        skeleton.people = {person(7), person(8)};
        auto w = ready(c.options);
        std::vector<std::string> loads;
        for (const std::string& call : action.calls) {
            if (call.rfind("AD_InitModelFromBuf", 0) == 0) loads.push_back(call.substr(call.find("model=")));
        }
        EXPECT_EQ(loads, c.loads);
        run(*w);
        ASSERT_EQ(events.actions.size(), 2u);
        EXPECT_EQ(events.actions[1].index, 1);
        EXPECT_EQ(events.actions[0].ID, c.firstId);
        EXPECT_EQ(events.actions[0].staticResult, c.staticResult);
        EXPECT_EQ(events.actions[0].sequenceResult, c.sequenceResult);
    }
    EXPECT_EQ(action.liveHandles(), 0);
}

TEST_F(SkeletonWrapperTest, ActionHandlesOutliveTheirOptionButClassificationFollowsIt) {
    auto w = ready(kStatic);
    void* classifier = w->staticActionDetector();
    ASSERT_NE(classifier, nullptr);
    EXPECT_EQ(w->enableAlgorithm(requirement(0)), 0);
    EXPECT_EQ(w->staticActionDetector(), classifier);
    EXPECT_EQ(w->staticEnabled(), 0u);
    skeleton.people = {person(3)};
    run(*w);
    EXPECT_EQ(action.count("AD_DoActionDetection"), 0);
    EXPECT_EQ(w->enableAlgorithm(requirement(kStatic)), 0);
    EXPECT_EQ(action.count("AD_CreateHandler"), 1);
}

TEST_F(SkeletonWrapperTest, FailedActionModelsSwitchClassificationOffAndFailedRunsPostNothing) {
    {
        SCOPED_TRACE("no classifier");
        action.answers["AD_CreateHandler"] = -1;
        auto w = ready(kStatic);
        EXPECT_EQ(w->staticEnabled(), 0u);
        EXPECT_EQ(action.count("AD_InitModelFromBuf"), 0);
    }
    {
        SCOPED_TRACE("a failing classification posts no action event for the body");
        action.answers = {{"AD_DoActionDetection", -2}};
        auto w = ready(kStatic);
        events.actions.clear();
        skeleton.people = {person(3)};
        run(*w);
        EXPECT_EQ(events.bodies.back().body_count, 1);
        EXPECT_TRUE(events.actions.empty());
    }
    {
        SCOPED_TRACE("missing model file");
        action.answers.clear();
        std::system(("rm " + models.path + "/actionmodel/zv_pose_detection_v3.0.model").c_str());
        auto w = ready(kStatic | kSequence);
        EXPECT_EQ(w->staticEnabled(), 0u);
        EXPECT_EQ(w->sequenceEnabled(), kSequence);
    }
}

TEST_F(SkeletonWrapperTest, BodiesAreScaledCappedAtFiveAndEmptyEntriesAreCleared) {
    auto w = ready(0);
    for (int i = 0; i < 7; ++i) skeleton.people.push_back(person(100 + i));
    algorithm_result_skeleton_st* record = run(*w, 2.0f, 0.5f);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->body_count, 5);
    EXPECT_EQ(record->bodies[4].id, 104);
    EXPECT_FLOAT_EQ(record->bodies[0].rect.left, 20.0f);
    EXPECT_FLOAT_EQ(record->bodies[0].rect.top, 10.0f);
    EXPECT_FLOAT_EQ(record->bodies[0].rect.bottom, 20.0f);
    EXPECT_FLOAT_EQ(record->bodies[0].key_points[3].x, 6.0f);
    EXPECT_FLOAT_EQ(record->bodies[0].key_points[3].y, 2.0f);
    EXPECT_TRUE(record->bodies[0].key_points[3].is_detect);
    EXPECT_FALSE(record->bodies[0].key_points[2].is_detect);
    EXPECT_FLOAT_EQ(record->width, 8.0f);
    EXPECT_FLOAT_EQ(record->height, 1.0f);
    EXPECT_EQ(events.actions.size(), 5u);

    // Two people now: entries three to five are empty, scores included.
    skeleton.people.resize(2);
    record = run(*w, 2.0f, 0.5f);
    EXPECT_EQ(record->body_count, 2);
    for (int i = 2; i < 5; ++i) {
        EXPECT_EQ(record->bodies[i].id, -1);
        EXPECT_FLOAT_EQ(record->bodies[i].key_points[0].score, 0.0f);
        EXPECT_FLOAT_EQ(record->bodies[i].rect.right, 0.0f);
    }
    ASSERT_EQ(events.bodies.size(), 2u);
    EXPECT_EQ(events.bodies[1].body_count, 2);
}

TEST_F(SkeletonWrapperTest, BodyCountIsSentOnceAndOnlyWhenItChanges) {
    auto w = ready(0);
    requireParam("body_max_count", 3);
    run(*w);
    run(*w);
    EXPECT_EQ(skeleton.count("SK_SetTargetNum"), 1);
    EXPECT_EQ(skeleton.last("SK_SetTargetNum"), "SK_SetTargetNum(handle=h1, count=3)");
    requireParam("body_max_count", 2);
    run(*w);
    EXPECT_EQ(skeleton.count("SK_SetTargetNum"), 2);
}

TEST_F(SkeletonWrapperTest, ForceDetectOnlyWhileNobodyIsTracked) {
    auto w = ready(0);
    w->setAlgorithmRuntimeParam(105, 2.0f);
    EXPECT_FALSE(w->forceDetect());
    w->setAlgorithmRuntimeParam(104, 1.0f);
    EXPECT_FALSE(w->forceDetect());
    w->setAlgorithmRuntimeParam(105, 1.0f);
    EXPECT_TRUE(w->forceDetect());

    std::vector<std::string> forced;
    for (int people : {0, 1, 0}) {
        skeleton.people.assign(size_t(people), person(1));
        skeleton.clearCalls();
        run(*w);
        forced.push_back(skeleton.last("SK_SetParamF"));
    }
    // The second run follows a run without people, the third one with.
    EXPECT_EQ(forced, (std::vector<std::string>{"SK_SetParamF(handle=h1, key=3, value=1)",
                                                 "SK_SetParamF(handle=h1, key=3, value=1)",
                                                 "SK_SetParamF(handle=h1, key=3, value=0)"}));

    // The extra parameters decide force detection when they are present.
    VqeAlgorithmArrayExtParam ext;
    w->setAlgorithmExtParam(&ext);
    skeleton.people.clear();
    run(*w);
    run(*w);
    EXPECT_EQ(skeleton.last("SK_SetParamF"), "SK_SetParamF(handle=h1, key=3, value=0)");
}

TEST_F(SkeletonWrapperTest, ImageModeEstimatesTheStillImage) {
    auto w = ready(0);
    VRC::CBundle require;
    require.SetBool("skeleton_image_mode", true);
    bundle.SetBundle("requireparam", require);
    skeleton.people = {person(1)};
    algorithm_result_skeleton_st* record = run(*w);
    EXPECT_EQ(skeleton.count("SK_DoSkeletonTracking"), 0);
    EXPECT_NE(skeleton.last("SK_DoSkeletonEstimationInImage").find("iterations=3"), std::string::npos);
    EXPECT_EQ(record->body_count, 1);
}

TEST_F(SkeletonWrapperTest, BuiltInRegistrationMakesTheWrapperForTheSkeletonBit) {
    VQE::registerBuiltInAlgorithm();
    VQE::AlgorithmBits bit;
    bit.set(11);
    std::unique_ptr<VQE::AlgorithmInterface> made = VQE::AlgorithmFactory::makeAlgorthm(bit);
    EXPECT_NE(dynamic_cast<SkeletonDetect2Algorithm*>(made.get()), nullptr);
    if (made) {
        EXPECT_EQ(made->getHandleKey(), "skeletondetect");
    }
    VQE::AlgorithmFactory::clearForTesting();
}

TEST_F(SkeletonWrapperTest, BodiesStepByThePointsEachPersonCarries) {
    for (int32_t perPerson : {18, 27}) {
        SCOPED_TRACE(perPerson);
        skeleton.pointsPerPerson = perPerson;
        ScriptedSkeletonModule::Person second = person(8);
        for (int k = 0; k < vision::SK_KEY_POINT_NUM; ++k) second.points[k].x = 200.0f + float(k);
        skeleton.people = {person(7), second};
        auto w = ready(0);
        algorithm_result_skeleton_st* record = run(*w);
        ASSERT_NE(record, nullptr);
        ASSERT_EQ(record->body_count, 2);
        // The second body is the second person's 18 points, never the first
        // person's hand-and-foot points.
        for (int k = 0; k < vision::SK_KEY_POINT_NUM; ++k) {
            EXPECT_FLOAT_EQ(record->bodies[1].key_points[k].x, 200.0f + float(k));
            EXPECT_FLOAT_EQ(record->bodies[1].key_points[k].y, float(k + 1));
        }
        EXPECT_EQ(record->bodies[1].id, 8);
    }
}
