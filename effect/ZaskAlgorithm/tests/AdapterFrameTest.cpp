// Whole frames through the manager for the segmentation, detection,
// tracking and generation adapters: each requirement key builds its node in
// the default graph through the registered adapter, a scripted node writes a
// result, and the record reaches the frame bundle (or, for memoji, the host).

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "algorithm_graph/Algorithm/HeadSeg/HeadSegBuffer.h"
#include "algorithm_graph/Algorithm/LaughGan/LaughGanBuffer.h"
#include "algorithm_graph/Algorithm/Manga/MangaBuffer.h"
#include "algorithm_graph/Algorithm/MemojiMatch/MemojiMatchBuffer.h"
#include "algorithm_graph/Algorithm/Nail/NailBuffer.h"
#include "algorithm_graph/Algorithm/ObjectDetect/ObjectDetectBuffer.h"
#include "algorithm_graph/Algorithm/SceneRecognition/SceneRecognitionBuffer.h"
#include "algorithm_graph/Algorithm/TarnSlam/SlamBuffer.h"
#include "algorithm_graph/Algorithm/Teeth/TeethBuffer.h"
#include "algorithm_graph/Algorithm/TrackingAr/TrackingArBuffer.h"
#include "algorithm_graph/Base/Graph.h"
#include "algorithm_graph/testing/ScriptedAlgorithm.h"
#include "effect/ZaskAlgorithm/ExpressionDetect/ZaskExpressionDetectAdapter.h"
#include "effect/ZaskAlgorithm/ZaskABConfig.h"
#include "effect/ZaskAlgorithm/Face/ZaskFaceAdapter.h"
#include "effect/ZaskAlgorithm/HairColor/ZaskHairColorAdapter.h"
#include "effect/ZaskAlgorithm/HeadSeg/ZaskHeadSegAdapter.h"
#include "effect/ZaskAlgorithm/LaughGan/ZaskLaughGanAdapter.h"
#include "effect/ZaskAlgorithm/Manga/ZaskMangaAdapter.h"
#include "effect/ZaskAlgorithm/MemojiMatch/ZaskMemojiMatchAdapter.h"
#include "effect/ZaskAlgorithm/Nail/ZaskNailAdapter.h"
#include "effect/ZaskAlgorithm/ObjectDetect/ZaskObjectDetectAdapter.h"
#include "effect/ZaskAlgorithm/SceneRecognition/ZaskSceneRecognitionAdapter.h"
#include "effect/ZaskAlgorithm/TarnSlam/ZaskTarnSlamAdapter.h"
#include "effect/ZaskAlgorithm/Teeth/ZaskTeethAdapter.h"
#include "effect/ZaskAlgorithm/TrackingAr/ZaskTrackingArAdapter.h"
#include "effect/ZaskAlgorithm/tests/AdapterTestSupport.h"
#include "effect/ZaskAlgorithm/tests/ManagerFixture.h"
#include "render_core/core/CBundle.h"

using namespace VQE;
using LustrinEngine::SharePtr;

namespace {

using Writer = std::function<void(Zask::ZaskBuffer&)>;

template <class Record>
SharePtr<Record> make() {
    return SharePtr<Record>(new Record());
}

struct Row {
    const char* key;
    Zask::AlgorithmType type;
    Zask::AlgorithmResultType resultType;
    bool needsFace;
    const char* node;
    const char* bundleKey;  // null: nothing published
    Writer writer;
};

}  // namespace

TEST(AdapterFrames, RequirementKeysBuildNodesAndRecordsReachTheBundle) {
    registerZaskFaceAdapter();
    registerZaskHairColorAdapter();
    registerZaskExpressionDetectAdapter();
    registerZaskHeadSegAdapter();
    registerZaskNailAdapter();
    registerZaskObjectDetectAdapter();
    registerZaskSceneRecognitionAdapter();
    registerZaskTeethAdapter();
    registerZaskTrackingArAdapter();
    registerZaskTarnSlamAdapter();
    registerZaskLaughGanAdapter();
    registerZaskMangaAdapter();
    registerZaskMemojiMatchAdapter();
    calv_test::ScopedMessagePosts messages;
    const Row rows[] = {
        {"headSeg", Zask::HEAD_SEG, Zask::RESULT_HEAD_SEG, true, "headseg_0", "headSeg",
         [](Zask::ZaskBuffer& b) {
             auto head = make<Zask::HeadSegInfo>();
             head->width = head->height = head->channel = 1;
             head->alpha = {9};
             dynamic_cast<Zask::HeadSegBuffer&>(b).heads = {head};
         }},
        {"nailDetect", Zask::NAIL, Zask::RESULT_NAIL, false, "nail_0", "nail",
         [](Zask::ZaskBuffer& b) { dynamic_cast<Zask::NailBuffer&>(b).info = make<Zask::NailInfo>(); }},
        {"objectDetect", Zask::OBJECT_DETECT, Zask::RESULT_OBJECT_DETECT, false, "object_detect_0", "object_detect",
         [](Zask::ZaskBuffer& b) {
             dynamic_cast<Zask::ObjectDetectBuffer&>(b).objects = {make<Zask::ObjectDetectInfo>()};
         }},
        {"sceneRecognition", Zask::SCENE_RECOGNITION, Zask::RESULT_SCENE_RECOGNITION, false, "scene_recognition_0",
         "SceneRecognition",
         [](Zask::ZaskBuffer& b) {
             dynamic_cast<Zask::SceneRecognitionBuffer&>(b).classes = {make<Zask::SceneRecogInfo>()};
         }},
        {"teeth", Zask::TEETH, Zask::RESULT_TEETH, true, "teeth_0", "teeth",
         [](Zask::ZaskBuffer& b) { dynamic_cast<Zask::TeethBuffer&>(b).faces = {make<Zask::TeethInfo>()}; }},
        {"ObjectTrack", Zask::TRACKING_AR, Zask::RESULT_TRACKING_AR, false, "tracking_ar_0", "tracking_ar",
         [](Zask::ZaskBuffer& b) { dynamic_cast<Zask::TrackingArBuffer&>(b).info = make<Zask::TrackingArInfo>(); }},
        {"AR", Zask::SLAM_TARN, Zask::RESULT_SLAM, false, "tarnSlam_0", "ar_pose_handle",
         [](Zask::ZaskBuffer& b) { dynamic_cast<Zask::SlamBuffer&>(b).result = make<Zask::SlamResult>(); }},
        {"laughgan", Zask::LAUGH_GAN, Zask::RESULT_LAUGH_GAN, true, "laugh_gan_0", "laughgan",
         [](Zask::ZaskBuffer& b) { dynamic_cast<Zask::LaughGanBuffer&>(b).faces = {make<Zask::LaughGanInfo>()}; }},
        {"manga", Zask::MANGA, Zask::RESULT_MANGA, true, "manga_0", "manga",
         [](Zask::ZaskBuffer& b) { dynamic_cast<Zask::MangaBuffer&>(b).faces = {make<Zask::MangaInfo>()}; }},
        {"MemojiMatch", Zask::MEMOJI_MATCH, Zask::RESULT_MEMOJI_MATCH, true, "memoji_0", nullptr,
         [](Zask::ZaskBuffer& b) {
             auto& memoji = dynamic_cast<Zask::MemojiMatchBuffer&>(b);
             memoji.resource = make<Zask::MemojiResourceInfo>();
             memoji.embedding = make<Zask::MemojiEmbeddingInfo>();
             memoji.message.flags = Zask::MemojiMessage::kFirstFrame;
         }},
    };
    // The memoji node also reads the expression and hair nodes.
    Zask::testing::AlgorithmScript attributeScript;
    attributeScript.inputs = {{0, Zask::RESULT_BLIT_IMAGE}};
    attributeScript.writeOutputs = false;
    Zask::testing::ScopedScriptedType attributes(Zask::EXPRESSION_DETECT, attributeScript);
    Zask::testing::ScopedScriptedType hair(Zask::HAIR, attributeScript);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.key);
        Zask::testing::AlgorithmScript script;
        script.inputs = {{0, Zask::RESULT_BLIT_IMAGE}};
        if (row.needsFace) script.inputs[1] = Zask::RESULT_FACE;
        script.outputs = {{0, row.resultType}};
        const Writer writer = row.writer;
        script.writer = [writer](Zask::testing::ScriptedAlgorithm&, Zask::ZaskAlgorithmNodeContext&,
                                 Zask::ZaskBuffer& buffer, uint32_t) { writer(buffer); };
        Zask::testing::ScopedScriptedType algorithm(row.type, script);
        messages.posts().clear();
        calv_test::KeyFrame run;
        // The SLAM node runs on the graph only when an effect's tags ask for it.
        if (row.type == Zask::SLAM_TARN) run.manager->getZaskABConfig()->setZaskConfigAlgorithmTypes({{row.type, true}});
        ASSERT_NO_FATAL_FAILURE(run.process(row.key));
        Zask::Graph* graph = run.manager->getDefaultGraph();
        ASSERT_NE(graph->getNode(row.node), nullptr);
        if (row.needsFace) {
            EXPECT_NE(graph->getNode("face_0"), nullptr);
        }
        if (row.bundleKey) {
            EXPECT_NE(run.bundle.GetHandle(row.bundleKey), nullptr);
        } else {
            EXPECT_EQ(messages.posts(), std::vector<std::string>{"8192 1 0 (null)"});
        }
    }
}
