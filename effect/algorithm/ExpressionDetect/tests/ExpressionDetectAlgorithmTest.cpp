// The expression, age and gender wrapper against the scripted face attribute module.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "effect/algorithm/ExpressionDetect/ExpressionDetectAlgorithm.h"
#include "effect/base/EffectManager.h"
#include "effect/base/ResourceFinder.h"
#include "effect/effect_framework/algorithm/AlgorithmResultExpression.h"
#include "effect/effect_framework/event/IEventProducer.h"
#include "effect/effect_framework/event/VqeEvent.h"
#include "effect/effect_framework/event/VqeEvents.h"
#include "render_core/core/CBundle.h"
#include "render_core/util/message/MainRunLoop.h"
#include "render_core/util/message/MessageCenter.h"
#include "vision/api/testing/ScriptedFaceModules.h"

using VQE::ExpressionDetectAlgorithm;
using vision::testing::ScriptedFaceAttrModule;

namespace {

constexpr uint64_t kAge = 1ull << 36;
constexpr uint64_t kExpression = (1ull << 38) | (1ull << 40);

struct AttrModel {
    std::string path;
    AttrModel() {
        char name[] = "/tmp/calv_expr_XXXXXX";
        path = mkdtemp(name);
        mkdir((path + "/zvfaceattrmodel").c_str(), 0755);
        std::ofstream(path + "/zvfaceattrmodel/zv_face_attribute_v7.0.model") << "attr";
    }
    ~AttrModel() {
        ResFinder::GetResCollect()->detach(this);
        std::system(("rm -rf " + path).c_str());
    }
};

struct ExpressionEvents : VQS::IEventProducer {
    std::vector<int32_t> attributeCounts;
    std::vector<int32_t> smileIds;
    std::vector<int32_t> ageIds;
    bool onAttributes(const VQS::NtfEvent<VQS::FaceAttributeEvent>* e) {
        attributeCounts.push_back(e->m_data.faceCount);
        return true;
    }
    bool onSmile(const VQS::NtfEvent<VQS::FaceFeatureEvent>* e) {
        smileIds.push_back(e->m_data.faceId);
        return true;
    }
    bool onAge(const VQS::NtfEvent<VQS::FaceAgeEvent>* e) {
        ageIds.push_back(e->m_data.faceId);
        return true;
    }
};

struct TextReceiver : VRC::Receiver {
    std::vector<std::string> texts;
    bool Update(unsigned int id, long, long, const char* text) override {
        if (id == 29) texts.push_back(text ? text : "");
        return false;
    }
};

class ExpressionTest : public ::testing::Test {
protected:
    void SetUp() override {
        VRC::MainRunLoop::instance().bindCurrentThread();
        VRC::MessageCenter::init();
        VRC::MessageSender::init();
        VRC::MessageCenter::setSender(new VRC::MessageSender());
        VRC::MessageCenter::attachAllMsgsReceiver(&receiver);
        events.InitEventSystem(effectManager.getEventSystem());
        ASSERT_TRUE(events.addConsumerFunc(&ExpressionEvents::onAttributes));
        ASSERT_TRUE(events.addConsumerFunc(&ExpressionEvents::onSmile));
        ASSERT_TRUE(events.addConsumerFunc(&ExpressionEvents::onAge));
        pixels.assign(64, 1);
        setFaces(2, 2);
    }
    void TearDown() override { VRC::MessageCenter::detachAllMsgsReceiver(&receiver); }

    std::unique_ptr<ExpressionDetectAlgorithm> ready(uint64_t subOptions) {
        auto w = std::make_unique<ExpressionDetectAlgorithm>();
        ResourceFinder f(&model, ResourceFinder::createFromFileDir(&model, model.path.c_str()), nullptr);
        EXPECT_EQ(w->init(&f), 0);
        VqeRequirement req;
        req.setAlgorithm(12);
        req.algorithmParam = subOptions;
        w->enableAlgorithm(req);
        return w;
    }
    void setFaces(int n, int second, int firstId = 100) {
        faces.face_info.face_count = n;
        faces.image_face_info.face_count = second;
        for (int i = 0; i < n; ++i) {
            faces.face_info.base_infos[i].id = firstId + i;
            faces.image_face_info.base_infos[i].id = firstId + i;
            faces.image_face_info.base_infos[i].rect = {1, 2, 3, 4};
        }
        faces.image_data = pixels.data();
        faces.image_width = 4;
        faces.image_height = 4;
        faces.image_bytes_per_row = 16;
        bundle.SetHandle("facedetect", &faces);
    }
    vqe_face_expression_st* run(ExpressionDetectAlgorithm& w) {
        w.process(pixels.data(), 4, 4, 0, 0, bundle, 1, 1, &effectManager);
        effectManager.getEventSystem()->processNtf(10000);
        VRC::MainRunLoop::instance().pump();
        return static_cast<vqe_face_expression_st*>(bundle.GetHandle("expression_detect"));
    }

    ScriptedFaceAttrModule module;
    AttrModel model;
    std::vector<uint8_t> pixels;
    algorithm_result_face_st faces;
    VRC::CBundle bundle;
    VQE::EffectManager effectManager;
    ExpressionEvents events;
    TextReceiver receiver;
};

TEST_F(ExpressionTest, AgeRunsOnlyForANewFaceSetExpressionEveryFrameForceAlways) {
    struct Case {
        const char* name;
        uint64_t subOptions;
        bool force;
        int runsOverThreeFrames;
    } const cases[] = {
        {"age only", kAge, false, 1},
        {"expression", kExpression, false, 3},
        {"age, forced", kAge, true, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto w = ready(c.subOptions);
        bundle.SetBool("ALGORITHM_FORCE", c.force);
        const int before = module.predictCount;
        receiver.texts.clear();
        for (int frame = 0; frame < 3; ++frame) run(*w);
        EXPECT_EQ(module.predictCount - before, c.runsOverThreeFrames);
        EXPECT_EQ(int(receiver.texts.size()), c.runsOverThreeFrames);
    }
    // A new face ID makes age run again.
    bundle.SetBool("ALGORITHM_FORCE", false);
    auto w = ready(kAge);
    run(*w);
    run(*w);
    const int before = module.predictCount;
    setFaces(2, 2, 200);
    run(*w);
    EXPECT_EQ(module.predictCount - before, 1);
    EXPECT_EQ(module.lastAbility, 1u);
}

TEST_F(ExpressionTest, ParameterFileAddsAbilityBits) {
    auto w = ready(kAge);
    AttrModel files;
    std::ofstream(files.path + "/p.json") << R"({"ExtAlgorithmConfig": 8})";
    VRC::CBundle paths;
    paths.SetString("expressionDetect", files.path + "/p.json");
    bundle.SetBundle("algorithm_param_config_path", paths);
    ASSERT_TRUE(w->updateParamIfNeed(&bundle));
    run(*w);
    EXPECT_EQ(module.lastAbility, 9u);
}

TEST_F(ExpressionTest, EmptySecondCopyReportsNoFacesButEventsForEveryFace) {
    setFaces(2, 0);
    auto w = ready(kExpression);
    vqe_face_expression_st* r = run(*w);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(module.predictCount, 0);
    ASSERT_EQ(receiver.texts.size(), 1u);
    EXPECT_EQ(receiver.texts[0], "{ \"face_count\": 0, \"base_infos\":[ ] }");
    EXPECT_EQ(events.attributeCounts, std::vector<int32_t>{0});
    EXPECT_EQ(events.smileIds, (std::vector<int32_t>{100, 101}));
    EXPECT_EQ(events.ageIds, (std::vector<int32_t>{100, 101}));
}

TEST_F(ExpressionTest, TextCarriesRectanglesAgeAndBoyProbability) {
    module.result.attr_info[0].age = 30;
    module.result.attr_info[0].boy_prob = 0.5f;
    setFaces(1, 1);
    auto w = ready(kExpression);
    vqe_face_expression_st* r = run(*w);
    EXPECT_EQ(r->face_count, 1);
    EXPECT_FLOAT_EQ(r->faces[0].age, 30.0f);
    ASSERT_EQ(receiver.texts.size(), 1u);
    EXPECT_EQ(receiver.texts[0],
              "{ \"face_count\": 1, \"base_infos\":[ { \"left\": 0.25,\"right\": 0.75,\"top\": 0.5,\"bottom\": 1, "
              "\"age\": 30,\"boy_prob\": 0.5 }] }");

    // An invalid expression type stores nothing.
    module.result.attr_info[0].exp_type = 7;
    r = run(*w);
    EXPECT_EQ(r->face_count, 0);
    EXPECT_EQ(receiver.texts.back(), "{ \"face_count\": 0, \"base_infos\":[ ] }");
}

TEST_F(ExpressionTest, AsynchronousTaskKeepsWhatItWasMadeWith) {
    auto w = ready(kAge);
    std::unique_ptr<VQE::AlgorithmTask> task(w->generateTask(pixels.data(), 4, 4, 0, bundle, 0.0, 1, 1));
    // The frame moves on before the worker runs the task.
    faces.image_face_info.face_count = 0;
    bundle.SetHandle("facedetect", nullptr);
    bundle.SetBool("ALGORITHM_FORCE", true);
    vqe_face_expression_st record;
    task->setResult(&record);
    task->doExecute();
    EXPECT_EQ(module.predictCount, 1);
    EXPECT_EQ(record.face_count, 2);
}

}  // namespace
