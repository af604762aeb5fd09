// What the app steers of an instance's detection: parameters (graph first,
// then the detection tasks), requirement pairs, the force-close set and the
// resolution of the assigned models.

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "effect/base/AlgorithmSteering.h"
#include "effect/base/AlgorithmSystemInterface.h"
#include "effect/base/EffectManager.h"
#include "render_core/core/CBundle.h"
#include "render_core/testing/LogCapture.h"

namespace {

VqeRequirement req(std::initializer_list<int> algorithms) {
    VqeRequirement r;
    for (int b : algorithms) r.setAlgorithm(b);
    return r;
}

std::string bitsText(const std::bitset<128>& bits) {
    std::string text;
    for (int b = 0; b < 128; ++b)
        if (bits.test(static_cast<size_t>(b))) text += (text.empty() ? "" : ",") + std::to_string(b);
    return text;
}

// Records, in order, what reaches the graph and the detection tasks.
struct SteeringLog {
    std::vector<std::string> calls;
    const VqeAlgorithmArrayExtParam* extParam = nullptr;
    std::map<std::string, VRC::CBundle> configs;  // detectors the tasks run, by bit list
    bool graphRunsTeeth = false;
};

class SteeringSide : public VQE::AlgorithmSystemInterface {
public:
    explicit SteeringSide(SteeringLog* log) : m_log(log) {}
    int init(ResourceFinder*, const std::string&, VQS::VqeEventSystem*) override { return 0; }
    int refreshAlgorithm(const VqeRequirement& r) override {
        m_log->calls.push_back("refresh " + bitsText(r.algorithmReq));
        return 0;
    }
    int processWithBuffer(const uint8_t*, int32_t, int32_t, int32_t, int32_t, VRC::CBundle&, float, float) override {
        return 0;
    }
    void setAlgorithmExtParam(const VqeAlgorithmArrayExtParam* p) override {
        m_log->calls.push_back("system ext");
        m_log->extParam = p;
    }
    void setAlgorithmForce(bool f) override { m_log->calls.push_back(std::string("system force ") + (f ? "1" : "0")); }
    void setAlgorithmRuntimeParam(int64_t key, float v) override {
        m_log->calls.push_back("system runtime " + std::to_string(key) + " " + std::to_string(v));
    }
    void setAlgorithmRuntimeParam(int64_t key, const std::vector<int>& v) override {
        m_log->calls.push_back("system runtime " + std::to_string(key) + " #" + std::to_string(v.size()));
    }
    void setAlgorithmChangeMsg(int kind, bool v) override {
        m_log->calls.push_back("system change " + std::to_string(kind) + (v ? " 1" : " 0"));
    }
    bool getAlgorithmChangeMsg(int kind) override { return kind == 3; }
    int64_t getExecuteTime(const std::bitset<128>& bits) override { return bits.test(10) ? 42 : -1; }
    void setStickerUseSlamCoexist(bool c) override { m_log->calls.push_back(std::string("system slam ") + (c ? "1" : "0")); }
    VRC::CBundle* getAlgorithmConfig(const std::bitset<128>& bits) override {
        auto it = m_log->configs.find(bitsText(bits));
        m_log->calls.push_back("system config " + bitsText(bits));
        return it == m_log->configs.end() ? nullptr : &it->second;
    }
    void graphSetRuntimeParam(int64_t key, float v) override {
        m_log->calls.push_back("graph runtime " + std::to_string(key) + " " + std::to_string(v));
    }
    void graphSetRuntimeParam(int64_t key, const std::vector<int>& v) override {
        m_log->calls.push_back("graph runtime " + std::to_string(key) + " #" + std::to_string(v.size()));
    }
    void graphSetForce(bool f) override { m_log->calls.push_back(std::string("graph force ") + (f ? "1" : "0")); }
    void graphSetNodeIntParam(const std::bitset<128>& b, const std::string& n, int64_t v) override {
        m_log->calls.push_back("graph int " + bitsText(b) + " " + n + " " + std::to_string(v));
    }
    void graphSetNodeFloatParam(const std::bitset<128>& b, const std::string& n, float v) override {
        m_log->calls.push_back("graph float " + bitsText(b) + " " + n + " " + std::to_string(v));
    }
    void graphSetNodeStringParam(const std::bitset<128>& b, const std::string& n, const std::string& v) override {
        m_log->calls.push_back("graph str " + bitsText(b) + " " + n + " " + v);
    }
    bool graphRunsType(int32_t type) override { return type == 74 && m_log->graphRunsTeeth; }
    void graphSetStickerUseSlamCoexist(bool c) override {
        m_log->calls.push_back(std::string("graph slam ") + (c ? "1" : "0"));
    }

private:
    SteeringLog* m_log;
};

char* noFinder(void*, const char*, const char*) { return nullptr; }

class EffectManagerSteering : public ::testing::Test {
protected:
    void SetUp() override {
        manager.reset(new VQE::EffectManager());
        manager->setAlgorithmSystemFactory(
            [this] { return std::unique_ptr<VQE::AlgorithmSystemInterface>(new SteeringSide(&log)); });
    }
    void initManager() {
        ASSERT_EQ(manager->init(nullptr, &noFinder, "dev", nullptr), 0);
        log.calls.clear();
    }
    SteeringLog log;
    std::unique_ptr<VQE::EffectManager> manager;
};

// ---------------------------------------------------------------- parameters

TEST(AlgorithmKey, NamesOneBitOrALowMask) {
    struct Case {
        const char* key;
        bool accepted;
        std::string bits;
    };
    const Case cases[] = {
        {"L92", true, "92"}, {"1024", true, "10"}, {"0x400", true, "10"}, {"L", true, ""},
        {"L0", true, "0"},   {"010", true, "3"},   {"5", true, "0,2"},    {"L127", true, "127"},
        {"L128", false, ""}, {"L200", false, ""},  {"L-1", false, ""},
    };
    for (const Case& c : cases) {
        std::bitset<128> bits;
        EXPECT_EQ(VQE::parseAlgorithmKey(c.key, bits), c.accepted) << c.key;
        EXPECT_EQ(bitsText(bits), c.bits) << c.key;
    }
}

TEST_F(EffectManagerSteering, NamedParametersReachTheGraphThenTheDetector) {
    initManager();
    log.configs["10"] = VRC::CBundle();
    EXPECT_EQ(manager->setAlgorithmParamFloat("1024", "gain", 2.5f), 1);
    EXPECT_FLOAT_EQ(log.configs["10"].GetFloat("gain"), 2.5f);
    EXPECT_EQ(manager->setAlgorithmParamInt("0x400", "count", 3), 1);
    EXPECT_EQ(log.configs["10"].GetInt("count"), 3);
    EXPECT_EQ(manager->setAlgorithmParamStr("L92", "mode", "fast"), 0);  // no detector for bit 92
    const std::vector<std::string> expected{"graph float 10 gain 2.500000", "system config 10",
                                            "graph int 10 count 3",         "system config 10",
                                            "graph str 92 mode fast",       "system config 92"};
    EXPECT_EQ(log.calls, expected);

    // "L" is an empty mask: the graph and the tasks are asked with no bit.
    log.calls.clear();
    EXPECT_EQ(manager->setAlgorithmParamInt("L", "x", 1), 0);
    EXPECT_EQ(log.calls, (std::vector<std::string>{"graph int  x 1", "system config "}));

    // A bit beyond the set, and missing keys or names, change nothing.
    log.calls.clear();
    EXPECT_EQ(manager->setAlgorithmParamFloat("L200", "gain", 1.f), 0);
    EXPECT_EQ(manager->setAlgorithmParamFloat(nullptr, "gain", 1.f), 1);
    EXPECT_EQ(manager->setAlgorithmParamFloat("", "gain", 1.f), 1);
    EXPECT_EQ(manager->setAlgorithmParamStr("L10", nullptr, "v"), 1);
    EXPECT_TRUE(log.calls.empty());
}

TEST_F(EffectManagerSteering, SettingsGoToTheGraphFirstAndNeedTheAlgorithmSide) {
    // Before init: -9, but the force switch is kept.
    EXPECT_EQ(manager->setAlgorithmForce(true), -9);
    EXPECT_TRUE(manager->getAlgorithmForce());
    EXPECT_EQ(manager->setAlgorithmRuntimeParam(7, 1.0f), -9);
    EXPECT_EQ(manager->setAlgorithmExtParam(nullptr), -9);
    EXPECT_EQ(manager->algorithmExecuteTime(std::bitset<128>(1024)), -9);
    EXPECT_EQ(manager->getAlgorithmChangeMsg(3), 0);
    EXPECT_EQ(manager->paldowSkySegEnbale(true), -3);
    EXPECT_TRUE(log.calls.empty());

    initManager();
    EXPECT_EQ(manager->setAlgorithmForce(false), 0);
    EXPECT_EQ(manager->setAlgorithmRuntimeParam(7, 0.5f), 0);
    EXPECT_EQ(manager->setAlgorithmRuntimeParam(8, std::vector<int>{1, 2, 3}), 0);
    manager->setStickerUseSlamCoexist(true);
    EXPECT_EQ(manager->setAlgorithmChangeMsg(3, true), 0);
    const std::vector<std::string> expected{"graph force 0",        "system force 0",    "graph runtime 7 0.500000",
                                            "system runtime 7 0.500000", "graph runtime 8 #3", "system runtime 8 #3",
                                            "system slam 1",        "graph slam 1",      "system change 3 1"};
    EXPECT_EQ(log.calls, expected);
    EXPECT_FALSE(manager->getAlgorithmForce());
    EXPECT_EQ(manager->getAlgorithmChangeMsg(3), 1);
    EXPECT_EQ(manager->algorithmExecuteTime(std::bitset<128>(1024)), 42);
    EXPECT_EQ(manager->paldowSkySegEnbale(false), -3);
}

TEST_F(EffectManagerSteering, TeethParameterOnlyWhileTheGraphRunsTeeth) {
    initManager();
    manager->setTeethParam(0.3f);
    EXPECT_TRUE(log.calls.empty());
    log.graphRunsTeeth = true;
    manager->setTeethParam(0.3f);
    EXPECT_EQ(log.calls, (std::vector<std::string>{"graph float 59 teeth_teeth_param 0.300000"}));
}

TEST_F(EffectManagerSteering, ExtraParametersMergePartByPart) {
    initManager();
    VqeAlgorithmArrayExtParam first;
    first.requirement = req({0, 10, 16});
    first.faceDetectExtParam.maxFaceNum = 4;
    first.handDetectExtParam.handLowPowerMode = 1;
    first.handDetectExtParam.mode = 2;
    first.tarselDetectExtParam.roiWidth = 0.5f;
    first.hairColorDetectExtParam.minSideLength = 99;  // bit 2 is not among the record's bits
    ASSERT_EQ(manager->setAlgorithmExtParam(&first), 0);

    // Only bit 10: the hand part changes and nothing else.
    VqeAlgorithmArrayExtParam hand;
    hand.requirement = req({10});
    hand.faceDetectExtParam.maxFaceNum = 9;
    hand.handDetectExtParam.handDetectMaxNum = 5;
    hand.tarselDetectExtParam.roiWidth = 0.9f;
    ASSERT_EQ(manager->setAlgorithmExtParam(&hand), 0);
    const VqeAlgorithmArrayExtParam stored = manager->getAlgorithmExtParam();
    EXPECT_EQ(stored.faceDetectExtParam.maxFaceNum, 4);
    EXPECT_EQ(0, std::memcmp(&stored.handDetectExtParam, &hand.handDetectExtParam, sizeof(hand.handDetectExtParam)));
    EXPECT_FLOAT_EQ(stored.tarselDetectExtParam.roiWidth, 0.5f);
    EXPECT_EQ(stored.hairColorDetectExtParam.minSideLength, 0);
    EXPECT_EQ(stored.requirement.algorithmReq, req({0, 10, 16}).algorithmReq);

    // A face-only record leaves the hand part that follows it alone.
    VqeAlgorithmArrayExtParam face;
    face.requirement = req({0});
    face.faceDetectExtParam.maxFaceNum = 2;
    ASSERT_EQ(manager->setAlgorithmExtParam(&face), 0);
    EXPECT_EQ(manager->getAlgorithmExtParam().faceDetectExtParam.maxFaceNum, 2);
    EXPECT_EQ(manager->getAlgorithmExtParam().handDetectExtParam.handDetectMaxNum, 5);

    // Every call hands the tasks the stored record; object tracking is logged.
    calv_test::LogCapture capture;
    VqeAlgorithmArrayExtParam tracking;
    tracking.requirement = req({56});
    log.calls.clear();
    ASSERT_EQ(manager->setAlgorithmExtParam(&tracking), 0);
    EXPECT_EQ(capture.count("Tracking: open object tracking."), 1);
    EXPECT_EQ(log.calls, (std::vector<std::string>{"system ext"}));
    ASSERT_NE(log.extParam, nullptr);
    EXPECT_TRUE(log.extParam->requirement.hasAlgorithm(56));
    EXPECT_EQ(log.extParam->faceDetectExtParam.maxFaceNum, 2);
    EXPECT_TRUE(manager->takeAlgorithmExtParamChanged());
}

// ---------------------------------------------------------------- requirement controls

TEST_F(EffectManagerSteering, PairsRaiseTheDirtyMarkOnlyOnChange) {
    initManager();
    manager->refreshFinalAssignedModel();
    EXPECT_FALSE(manager->assignedModelsDirty());
    manager->setEffectAlgorithmPairs("/fx/a/", req({0}));
    EXPECT_TRUE(manager->assignedModelsDirty());
    manager->refreshFinalAssignedModel();
    EXPECT_FALSE(manager->assignedModelsDirty());
    manager->setEffectAlgorithmPairs("/fx/a/", req({0}));
    EXPECT_FALSE(manager->assignedModelsDirty());
    {
        // A resolution without changes does nothing at all.
        calv_test::LogCapture capture;
        manager->refreshFinalAssignedModel();
        EXPECT_EQ(capture.count("refreshFinalAssignedModel"), 0);
    }
    EXPECT_EQ(manager->getEffectAlgorithmPairs("/fx/a/"), req({0}));
    EXPECT_EQ(manager->getEffectAlgorithmPairs("/fx/none/"), VqeRequirement());
    manager->removeEffectAlgorithmPairs("/fx/a/");
    EXPECT_FALSE(manager->assignedModelsDirty());
    EXPECT_TRUE(manager->getEffectAlgorithmPairs().empty());

    // The whole-map form of the render manager follows the same rule.
    VQE::AlgorithmPairs pairs{{"/fx/b/", req({10})}};
    manager->setFeatureAlgorithmPairs(pairs);
    EXPECT_TRUE(manager->assignedModelsDirty());
    manager->refreshFinalAssignedModel();
    manager->setFeatureAlgorithmPairs(pairs);
    EXPECT_FALSE(manager->assignedModelsDirty());
    EXPECT_EQ(manager->getFeatureAlgorithmPairs(), pairs);
}

TEST_F(EffectManagerSteering, DisableRequirementStoresTheReducedFeaturePair) {
    initManager();
    manager->processRequirements(req({0, 10, 70}), true);
    manager->disableRequirement("/fx/a/hand", uint64_t{1} << 11);  // bit 11 is not in force
    EXPECT_EQ(manager->getFeatureAlgorithmPairs("/fx/a/hand"), VqeRequirement());
    manager->disableRequirement("/fx/a/hand", uint64_t{1} << 10);
    EXPECT_EQ(manager->getFeatureAlgorithmPairs("/fx/a/hand"), req({0, 70}));
}

TEST_F(EffectManagerSteering, ForceCloseKindsAndBounds) {
    initManager();
    manager->processRequirements(req({0, 5}), true);
    struct Step {
        int kind, index;
        std::string forbidden;  // algorithm bits closed after the step
        uint64_t flags;
    };
    const Step steps[] = {
        {1, 5, "5", 0},        {1, 200, "5", 0},   {1, -1, "5", 0}, {3, 7, "5", 0x80}, {3, 70, "5", 0x80},
        {1, 127, "5,127", 0x80}, {2, 127, "5", 0x80}, {4, 7, "5", 0}, {9, 3, "5", 0},   {0, 0, "", 0},
    };
    for (const Step& s : steps) {
        manager->setForceCloseAlgorithm(s.kind, s.index);
        // The force-close set is what the pass removes: read it back through the requirement it leaves.
        VqeRequirement all;
        all.algorithmReq.set();
        all.algorithmParam = ~uint64_t{0};
        manager->processRequirements(all, false);
        const VqeRequirement left = manager->getExternalRequirement();
        EXPECT_EQ(bitsText(~left.algorithmReq), s.forbidden) << s.kind << " " << s.index;
        EXPECT_EQ(~left.algorithmParam, s.flags) << s.kind << " " << s.index;
    }
}

TEST_F(EffectManagerSteering, ForceCloseReappliesTheExternalSetAtTheNextPass) {
    initManager();
    manager->setExternalAlgorithm(req({0, 5}));
    manager->applyDeferredRequirements();
    EXPECT_EQ(manager->getExternalRequirement(), req({0, 5}));
    manager->setForceCloseAlgorithm(1, 5);
    manager->applyDeferredRequirements();
    EXPECT_EQ(manager->getExternalRequirement(), req({0}));
    // An index out of range raises nothing: the set stays as it is.
    manager->setForceCloseAlgorithm(0, 0);
    manager->setForceCloseAlgorithm(1, 200);
    manager->applyDeferredRequirements();
    EXPECT_EQ(manager->getExternalRequirement(), req({0, 5}));
}

TEST_F(EffectManagerSteering, RequirementText) {
    EXPECT_EQ(manager->getAlgorithmRequirement(), std::string(128, '0') + "_0");
    initManager();
    VqeRequirement r = req({0, 127});
    r.algorithmParam = 12345;
    manager->processRequirements(r, true);
    const std::string text = manager->getAlgorithmRequirement();
    ASSERT_EQ(text.size(), 134u);
    EXPECT_EQ(text.front(), '1');
    EXPECT_EQ(text[127], '1');
    EXPECT_EQ(text.substr(1, 126), std::string(126, '0'));
    EXPECT_EQ(text.substr(128), "_12345");
}

// ---------------------------------------------------------------- model resolution

vqe_assigned_model_item_st item(const std::string& name, std::vector<int> bits, std::vector<std::string> models,
                                int priority) {
    vqe_assigned_model_item_st i;
    i.name = name;
    for (int b : bits) i.requirement.setAlgorithm(b);
    i.modelNames = std::move(models);
    i.priority = priority;
    return i;
}

TEST(AssignedModelOffer, PriorityDecidesAndEqualPrioritiesKeepTheFirst) {
    VQE::AssignedModels finals;
    VQE::offerAssignedModel(finals, item("handDetect", {10}, {"h1.model"}, 1));
    VQE::offerAssignedModel(finals, item("handDetect", {10}, {"h2.model"}, 2));
    ASSERT_EQ(finals.size(), 1u);
    EXPECT_EQ(finals[0].modelNames, std::vector<std::string>{"h2.model"});
    EXPECT_EQ(finals[0].priority, 2);
    // A lower priority never replaces.
    VQE::offerAssignedModel(finals, item("handDetect", {10}, {"h0.model"}, 1));
    EXPECT_EQ(finals[0].modelNames, std::vector<std::string>{"h2.model"});
    // Equal priority: the same files pass quietly, other files are reported.
    calv_test::LogCapture capture;
    VQE::offerAssignedModel(finals, item("handDetect", {10}, {"h2.model"}, 2));
    EXPECT_EQ(capture.count("assigend two incompatible models"), 0);
    VQE::offerAssignedModel(finals, item("handX", {10}, {"h3.model"}, 2));
    EXPECT_EQ(capture.count("handX is assigend two incompatible models"), 1);
    EXPECT_EQ(finals[0].modelNames, std::vector<std::string>{"h2.model"});
    // No shared bit: appended.
    VQE::offerAssignedModel(finals, item("faceDetect", {0}, {"f.model"}, 1));
    EXPECT_EQ(finals.size(), 2u);
}

TEST_F(EffectManagerSteering, ResolutionTakesTheAppAndEffectAssignments) {
    initManager();
    // The app names hand models twice; the later, higher priority wins.
    manager->setExternalModelnamesWithPriority({"handDetect", "handDetect", "faceDetect"},
                                               {{"h1.model"}, {"h2.model"}, {"f.model"}}, {1, 2, 1});
    // The effect's package assigns a skeleton model; its feature needs the hand.
    std::map<std::string, std::vector<vqe_assigned_model_item_st>> table;
    table["/fx/a"] = {item("skeleton", {11}, {"s.model"}, 1)};
    manager->setAssignedModels(table);
    manager->setEffectAlgorithmPairs("/fx/a/", req({11}));
    manager->setFeatureAlgorithmPairs("/fx/a/hand", req({10}));
    manager->setFeatureAlgorithmPairs("/other/fx/a/x", req({7}));  // contains the name but is not inside it
    calv_test::LogCapture capture;
    const auto finals = manager->getFinalAssignedModels();
    std::map<std::string, std::vector<std::string>> byName;
    for (const auto& f : finals) byName[f.name] = f.modelNames;
    EXPECT_EQ(byName["skeleton"], std::vector<std::string>{"s.model"});
    EXPECT_EQ(byName["handDetect"], std::vector<std::string>{"h2.model"});
    EXPECT_EQ(byName["faceDetect"], std::vector<std::string>{"f.model"});
    for (const auto& f : finals) EXPECT_FALSE(f.requirement.hasAlgorithm(7)) << f.name;
    EXPECT_EQ(capture.count("(priority != 0) contains : "), 1);
    EXPECT_TRUE(capture.contains("handDetect use : [h2.model, ], "));

    // The bundle the algorithms read carries the final list.
    VRC::CBundle bundle;
    manager->addAssignedModelIntoBundle(bundle);
    const VRC::CBundle* models = bundle.GetBundle("assigned_models_config");
    ASSERT_NE(models, nullptr);
    EXPECT_TRUE(models->ContainsKey("skeleton"));
    EXPECT_TRUE(models->ContainsKey("handDetect"));
}

TEST_F(EffectManagerSteering, ExternalMarksOfferDefaultModels) {
    initManager();
    calv_test::LogCapture capture;
    manager->externRefreshAlgorithm(req({0}), true);
    auto finals = manager->getFinalAssignedModels();
    ASSERT_EQ(finals.size(), 1u);
    EXPECT_EQ(finals[0].name, "default");
    EXPECT_EQ(finals[0].requirement, req({0}));
    EXPECT_TRUE(capture.contains("contains : nothing"));
    manager->externRefreshExtraAlgorithm(req({50}), true);
    finals = manager->getFinalAssignedModels();
    ASSERT_EQ(finals.size(), 1u) << "the face mark was lowered by the first resolution";
    EXPECT_EQ(finals[0].requirement, req({50, 51}));
    // The app's pending external set asks for its bits with the app's models.
    manager->setExternalModelnames({"handDetect"}, {{"a", "", "b"}});
    manager->setExternalAlgorithm(req({10}));
    finals = manager->getFinalAssignedModels();
    ASSERT_EQ(finals.size(), 1u);
    EXPECT_EQ(finals[0].name, "handDetect");
    EXPECT_EQ(finals[0].modelNames, (std::vector<std::string>{"a", "", "b"}));
    EXPECT_EQ(finals[0].priority, 1);
}

}  // namespace
