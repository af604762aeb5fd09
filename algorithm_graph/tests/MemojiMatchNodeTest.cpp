#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "algorithm_graph/Algorithm/Common/AlgorithmNodeStatus.h"
#include "algorithm_graph/Algorithm/Face/FaceBuffer.h"
#include "algorithm_graph/Algorithm/FaceAttr/FaceAttributeBuffer.h"
#include "algorithm_graph/Algorithm/HairColor/HairColorBuffer.h"
#include "algorithm_graph/Algorithm/MemojiMatch/AlgorithmMemojiMatch.h"
#include "algorithm_graph/Algorithm/MemojiMatch/MemojiMatchBuffer.h"
#include "algorithm_graph/Base/ZaskAlgorithmConfig.h"
#include "algorithm_graph/Base/ZaskAlgorithmRegistration.h"
#include "algorithm_graph/Base/ZaskAlgorithmType.h"
#include "algorithm_graph/tests/FaceNodeTestSupport.h"
#include "vision/api/testing/ScriptedMemojiMatchModule.h"

using namespace Zask;
using LustrinEngine::SharePtr;
namespace vt = vision::testing;

namespace {

int g_parsed = 0;
std::string g_lastCatalogue;

// One table named after the catalogue text, allocated as parsers do.
bool parseOneTable(MemojiFeatureTable* out[kMemojiFeatureCategories], const std::string& text, std::string&) {
    ++g_parsed;
    g_lastCatalogue = text;
    auto* table = static_cast<MemojiFeatureTable*>(std::calloc(1, sizeof(MemojiFeatureTable)));
    table->name = strdup("hair");
    out[0] = table;
    return true;
}

bool parseFails(MemojiFeatureTable* [kMemojiFeatureCategories], const std::string&, std::string& error) {
    error = "bad catalogue";
    return false;
}

class MemojiNodeFixture : public ::testing::Test {
protected:
    void SetUp() override {
        m_previousParser = getParseMemojiFeatureJsonFunction();
        setParseMemojiFeatureJsonFunction(&parseOneTable);
        faces = SharePtr<FaceMidBuffer>(new FaceMidBuffer());
        faces->faceInfo.face_count = 1;
        faces->faceInfo.base_infos[0].id = 7;
        attrs = SharePtr<FaceAttributeBuffer>(new FaceAttributeBuffer());
        attrs->attributes.push_back(SharePtr<FaceAttribute>(new FaceAttribute()));
        world.context.inputMidBuffers[1] = faces.get();
        world.context.inputBuffers[2] = attrs.get();
        setGender(0.9f);
        module.setText(0, "boy");
    }
    void TearDown() override { setParseMemojiFeatureJsonFunction(m_previousParser); }
    void setGender(float score) { attrs->attributes[0]->boyProb = score; }
    SharePtr<AlgorithmMemojiMatch> make() {
        auto node = facetest::makeNode<AlgorithmMemojiMatch>(world.app.get());
        facetest::watchExecute(*node, watch);
        return node;
    }
    uint32_t run(ZaskAlgorithm& node) { return facetest::runFrame(node, world.context, watch); }
    MemojiMatchBuffer* out() {
        return dynamic_cast<MemojiMatchBuffer*>(world.container->getBuffer(world.context.nodeId, 0));
    }

    vt::ScriptedMemojiMatchModule module;
    facetest::NodeWorld world{16, 8};
    facetest::ExecuteWatch watch;
    SharePtr<FaceMidBuffer> faces;
    SharePtr<FaceAttributeBuffer> attrs;

private:
    ParseMemojiFeatureJsonFunction m_previousParser = nullptr;
};

}  // namespace

TEST(MemojiFileNameTest, PartBeforeTheLastDot) {
    EXPECT_EQ(fileNameWithoutExtension("memoji_match/memoji_match_features_v1.3.json"),
              "memoji_match/memoji_match_features_v1.3");
    EXPECT_EQ(fileNameWithoutExtension("a.b"), "a");
    EXPECT_EQ(fileNameWithoutExtension("noext"), "");
    EXPECT_EQ(fileNameWithoutExtension(".hidden"), "");
}

TEST_F(MemojiNodeFixture, InitialisationLoadsTheModelsThenTheCatalogue) {
    g_parsed = 0;
    auto node = make();
    node->init();
    ASSERT_TRUE(node->isInit());
    EXPECT_EQ(module.calls, (std::vector<std::string>{
                                "MemojiMatch_CreateHandle()",
                                "MemojiMatch_LoadModelFromBuff(handle=h1, kind=2, model=zv_memoji_match_facial_v6.0)",
                                "MemojiMatch_LoadModelFromBuff(handle=h1, kind=0, model=zv_hair_feature_v4.0)",
                                "MemojiMatch_LoadModelFromBuff(handle=h1, kind=1, model=zv_memoji_match_glasses_v4.0)",
                                "MemojiMatch_LoadModelFromBuff(handle=h1, kind=3, model=zv_memoji_match_sun_v1.4)",
                                "MemojiMatch_LoadResourceFeature(handle=h1)",
                            }));
    EXPECT_EQ(g_parsed, 1);
    EXPECT_EQ(g_lastCatalogue, "{\"catalogue\": \"fixture\"}\n");
    ASSERT_NE(module.lastFeatures.tables[0], nullptr);
    EXPECT_STREQ(static_cast<const MemojiFeatureTable*>(module.lastFeatures.tables[0])->name, "hair");
    node->destroy();
    EXPECT_EQ(module.liveHandles(), 0);
}

TEST_F(MemojiNodeFixture, CatalogueOrModelFailures) {
    struct Row {
        ParseMemojiFeatureJsonFunction parser;
        const char* failing;
        uint32_t status;
    };
    for (const Row& row : {Row{&parseFails, nullptr, NODE_STATUS_INIT_FAILED},
                           Row{nullptr, nullptr, NODE_STATUS_INIT_FAILED},
                           Row{&parseOneTable, "MemojiMatch_LoadModelFromBuff", NODE_STATUS_NO_MODULE},
                           Row{&parseOneTable, "MemojiMatch_CreateHandle", NODE_STATUS_NO_MODULE}}) {
        setParseMemojiFeatureJsonFunction(row.parser);
        module.answers.clear();
        if (row.failing) module.answers[row.failing] = -1;
        auto node = make();
        node->init();
        EXPECT_FALSE(node->isInit());
        EXPECT_EQ(node->getProfiler()->getInitStatus(), row.status);
        EXPECT_EQ(module.liveHandles(), 0);
    }
}

TEST_F(MemojiNodeFixture, StartRows) {
    struct Row {
        float score;
        int waiting;  // frames refused before the scan starts
    };
    for (const Row& row : {Row{0.9f, 0}, Row{0.85f, 0}, Row{0.1f, 0}, Row{0.5f, 9}, Row{0.15f, 9}}) {
        setGender(row.score);
        auto node = make();
        for (int frame = 0; frame < row.waiting; ++frame) {
            EXPECT_EQ(run(*node), static_cast<uint32_t>(NODE_STATUS_MODULE_FAILED)) << row.score << " " << frame;
            EXPECT_EQ(out()->message.flags, 0u);
        }
        EXPECT_EQ(run(*node), static_cast<uint32_t>(NODE_STATUS_SUCCESS)) << row.score;
        EXPECT_EQ(out()->message.flags & MemojiMessage::kFirstFrame, MemojiMessage::kFirstFrame) << row.score;
        node->destroy();
    }
}

TEST_F(MemojiNodeFixture, TiltOrNoFaceRestartsTheScan) {
    auto node = make();
    for (int frame = 0; frame < 8; ++frame) run(*node);
    EXPECT_EQ(node->scanFrame(), 8);
    ASSERT_TRUE(node->boyAccumulator());
    EXPECT_GT(node->boyAccumulator()->genderScore, 0.5f);

    faces->faceInfo.base_infos[0].yaw = 25.0f;
    EXPECT_EQ(run(*node), static_cast<uint32_t>(NODE_STATUS_MODULE_FAILED));
    EXPECT_EQ(out()->message.flags, MemojiMessage::kHeadTilted);
    EXPECT_EQ(node->scanFrame(), 0);
    EXPECT_FLOAT_EQ(node->boyAccumulator()->genderScore, 0.5f);
    EXPECT_FLOAT_EQ(node->boyAccumulator()->embedding->confidences[0], 0.0f);

    faces->faceInfo.base_infos[0].yaw = 0.0f;
    faces->faceInfo.base_infos[0].pitch = 16.0f;
    EXPECT_EQ(run(*node), static_cast<uint32_t>(NODE_STATUS_MODULE_FAILED));
    faces->faceInfo.base_infos[0].pitch = 0.0f;
    faces->faceInfo.face_count = 0;
    EXPECT_EQ(run(*node), static_cast<uint32_t>(NODE_STATUS_MODULE_FAILED));
    EXPECT_EQ(out()->message.flags, MemojiMessage::kNoFace);
    faces->faceInfo.face_count = 1;
    EXPECT_EQ(run(*node), static_cast<uint32_t>(NODE_STATUS_SUCCESS));
    EXPECT_EQ(out()->message.flags & MemojiMessage::kFirstFrame, MemojiMessage::kFirstFrame);
    node->destroy();
}

TEST_F(MemojiNodeFixture, ModuleRunsOnEveryFifthScanFrameAndTheScanEndsAtTwentyOne) {
    auto node = make();
    std::vector<int> ranOn;
    int completedOn = -1;
    for (int frame = 0; frame < 30; ++frame) {
        const size_t before = module.runs.size();
        ASSERT_EQ(run(*node), static_cast<uint32_t>(NODE_STATUS_SUCCESS)) << frame;
        if (module.runs.size() != before) ranOn.push_back(frame);
        if ((out()->message.flags & MemojiMessage::kScanComplete) && completedOn < 0) completedOn = frame;
        if (frame == 10) {
            EXPECT_EQ(out()->message.flags, MemojiMessage::kScanning);
            EXPECT_FLOAT_EQ(out()->message.percentage, 50.0f);
        }
    }
    EXPECT_EQ(ranOn, (std::vector<int>{0, 5, 10, 15, 20}));
    EXPECT_EQ(completedOn, 21);
    // Later frames leave the buffer as the completed scan left it.
    EXPECT_EQ(out()->message.flags, MemojiMessage::kScanComplete);
    EXPECT_EQ(out()->selected.get(), node->boyAccumulator().get());
    // The module saw the frame, the face and the gender.
    const vision::MemojiMatchArgs& args = module.runs[0];
    EXPECT_EQ(args.width, 16);
    EXPECT_EQ(args.face_id, 7);
    EXPECT_EQ(args.has_face, 1);
    EXPECT_EQ(args.constant, 8);
    EXPECT_EQ(args.gender_flag, 0);
    EXPECT_EQ(args.hair_mask, nullptr);
    node->destroy();
}

TEST_F(MemojiNodeFixture, AccumulatorChoice) {
    struct Row {
        const char* name;
        const char* genders[5];  // the gender text of each module run
        float scores[5];         // the gender score of each run
        bool boyChosen;
    };
    const Row rows[] = {
        {"boys", {"boy", "boy", "boy", "boy", "boy"}, {0.9f, 0.9f, 0.9f, 0.9f, 0.9f}, true},
        {"girls", {"girl", "girl", "girl", "girl", "girl"}, {0.1f, 0.1f, 0.1f, 0.1f, 0.1f}, false},
        // Scores 1 and 0 lie 0.5 or more apart: the last run decides.
        {"last girl", {"boy", "boy", "boy", "boy", "girl"}, {1.0f, 1.0f, 1.0f, 1.0f, 0.0f}, false},
        // Close scores: the larger confidence total wins over the last run.
        {"close", {"boy", "boy", "boy", "boy", "girl"}, {0.9f, 0.9f, 0.9f, 0.9f, 0.95f}, true},
    };
    for (const Row& row : rows) {
        auto node = make();
        int runIndex = 0;
        for (int frame = 0; frame < 22; ++frame) {
            if (frame % 5 == 0 && runIndex < 5) {
                module.setText(0, row.genders[runIndex]);
                setGender(row.scores[runIndex]);
                ++runIndex;
            }
            ASSERT_EQ(run(*node), static_cast<uint32_t>(NODE_STATUS_SUCCESS)) << row.name << " " << frame;
        }
        ASSERT_TRUE(out()->selected) << row.name;
        EXPECT_EQ(out()->selected.get() == node->boyAccumulator().get(), row.boyChosen) << row.name;
        node->destroy();
    }
}

TEST_F(MemojiNodeFixture, MergeKeepsTheBestPartAndAFailedRunFoldsNothing) {
    auto node = make();
    module.setText(4, "short_hair");
    module.setText(8, "round_glasses");
    module.result.scores[0] = 0.3f;
    run(*node);
    const MemojiMatchBuffer& boy = *node->boyAccumulator();
    EXPECT_EQ(boy.resource->hair, "short_hair");
    EXPECT_FLOAT_EQ(boy.embedding->confidences[0], 0.3f);

    // A weaker hair score changes the glasses (always taken) but not the hair.
    module.setText(4, "long_hair");
    module.setText(8, "no_glasses");
    module.result.scores[0] = 0.2f;
    for (int frame = 1; frame <= 5; ++frame) run(*node);
    EXPECT_EQ(boy.resource->hair, "short_hair");
    EXPECT_EQ(boy.resource->glasses, "no_glasses");

    // A failed run copies nothing into the output and folds nothing.
    module.answers["MemojiMatch_DO"] = -1;
    module.setText(4, "bald");
    module.result.scores[0] = 0.9f;
    for (int frame = 6; frame <= 10; ++frame) run(*node);
    EXPECT_EQ(module.runs.size(), 3u);
    EXPECT_EQ(boy.resource->hair, "short_hair");
    EXPECT_FLOAT_EQ(boy.embedding->confidences[0], 0.3f);
    EXPECT_EQ(out()->resource->hair, "long_hair");
    node->destroy();
}

TEST_F(MemojiNodeFixture, HairMaskReachesTheModuleHeightFirst) {
    SharePtr<HairColorBuffer> hair(new HairColorBuffer());
    hair->result = SharePtr<HairResult>(new HairResult());
    hair->result->outputWidth = 4;
    hair->result->outputHeight = 2;
    hair->result->mask_data.assign(8, 1);
    world.context.inputBuffers[3] = hair.get();
    setGender(0.1f);
    auto node = make();
    run(*node);
    ASSERT_EQ(module.runs.size(), 1u);
    EXPECT_EQ(module.runs[0].hair_mask, hair->result->mask_data.data());
    EXPECT_EQ(module.runs[0].hair_height, 2);
    EXPECT_EQ(module.runs[0].hair_width, 4);
    EXPECT_EQ(module.runs[0].gender_flag, 1);
    node->destroy();
}

TEST_F(MemojiNodeFixture, GraphNameCreatesTheNode) {
    initAlgorithmRegister();
    ZaskAlgorithmConfig config;
    config.type = ZaskAlgorithmTypeMap.at("memoji_match");
    EXPECT_NE(dynamic_cast<AlgorithmMemojiMatch*>(world.app->createAlgorithm(config).get()), nullptr);
}
