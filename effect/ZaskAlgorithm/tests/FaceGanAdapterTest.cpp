// The face-GAN adapter: the detect configuration from the effect's "facegan"
// file, read once per path, and the generated faces with their bounds.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "algorithm_graph/Algorithm/FaceGan/FaceGanBuffer.h"
#include "algorithm_graph/Base/Graph.h"
#include "algorithm_graph/Base/ZaskAlgorithmNode.h"
#include "algorithm_graph/Base/ZaskBuffer.h"
#include "scene_engine/Runtime/Algorithm/Engine/LEAlgorithmResult.h"
#include "scene_engine/testing/OwnedAlgorithms.h"
#include "algorithm_graph/testing/ScriptedAlgorithm.h"
#include "effect/ZaskAlgorithm/AlgorithmResourceFinder.h"
#include "effect/ZaskAlgorithm/Face/ZaskFaceAdapter.h"
#include "effect/ZaskAlgorithm/FaceGan/ZaskFaceGanAdapter.h"
#include "effect/ZaskAlgorithm/ZaskAlgorithmAdapterManager.h"
#include "effect/ZaskAlgorithm/tests/AdapterTestSupport.h"
#include "effect/ZaskAlgorithm/tests/ManagerFixture.h"
#include "effect/ZaskAlgorithm/tests/TempFolder.h"
#include "effect/base/EffectManager.h"
#include "effect/base/RequirementKeys.h"
#include "effect/effect_framework/algorithm/AlgorithmResultFaceGan.h"
#include "foundation/tests/EngineLogCapture.h"
#include "render_core/core/CBundle.h"

using namespace VQE;
using LustrinEngine::SharePtr;

namespace {

SharePtr<Zask::FaceGanInfo> ganFace(int id, size_t bytes, int objectType) {
    SharePtr<Zask::FaceGanInfo> info(new Zask::FaceGanInfo());
    info->faceID = id;
    info->data.assign(bytes, 0x5A);
    info->doubleRate = 0.5f;
    info->plumpRate = 0.25f;
    info->objectType = objectType;
    info->outWidth = 128;
    info->outHeight = 128;
    info->outChannel = 3;
    info->affine = {1, 2, 3, 4, 5, 6, 7, 8};
    info->x = 10.7f;
    info->y = 20.2f;
    info->width = 100.6f;
    info->height = 50.5f;
    info->imageWidth = 720;
    info->imageHeight = 1280;
    return info;
}

class FaceGanFixture : public ::testing::Test {
protected:
    void SetUp() override {
        graph = manager->getDefaultGraph();
        gan = SharePtr<Zask::FaceGanBuffer>(new Zask::FaceGanBuffer());
        result.addResult(Zask::FACE_GAN, gan.get());
        runtime.bundle = &bundle;
    }

    bool convert() {
        ConversionContext context{process, runtime, graph, target.get(), nullptr, &result, nullptr};
        return adapter.zask2OldAlgorithmResult(context);
    }

    std::unique_ptr<AlgorithmManager> manager = calv_test::makeManager();
    Zask::Graph* graph = nullptr;
    SharePtr<Zask::FaceGanBuffer> gan;
    calv_testing::OwnedAlgorithmResult resultOwner;
    LustrinEngine::LEAlgorithmResult& result = *resultOwner;
    VRC::CBundle bundle;
    ZaskRuntimeInfo runtime;
    ZaskProcessInfo process;
    ZaskFaceGanAdapter adapter;
    std::unique_ptr<algorithm_result_face_gan_st> target = std::make_unique<algorithm_result_face_gan_st>();
};

}  // namespace

TEST_F(FaceGanFixture, DetectConfigurationFromTheConfigurationFileOncePerPath) {
    calv_test::TempFolder effect("facegan");
    const std::string three = effect.write("three.json", "{\"detectConfig\": 3}");
    const std::string five = effect.write("five.json", "{\"detectConfig\": 5}");
    const std::string none = effect.write("none.json", "{\"other\": 1}");
    const std::string text = effect.write("text.json", "{\"detectConfig\": \"7\"}");
    const std::string fraction = effect.write("fraction.json", "{\"detectConfig\": 2.5}");
    const std::string broken = effect.write("broken.json", "{detectConfig");
    const std::string empty = effect.write("empty.json", "");
    calv_test::TempFolder outside("facegan_outside");
    const std::string foreign = outside.write("foreign.json", "{\"detectConfig\": 9}");
    manager->getResourceFinder()->setEffectRoots({effect.path()});
    ZaskAlgorithmAdapterManager adapters(manager.get());
    adapter.setAdapterManager(&adapters);
    Zask::testing::ScopedScriptedType ganAlgorithm(Zask::FACE_GAN, Zask::testing::AlgorithmScript());
    Zask::GraphNode* node = ZaskAdapterBase::getOrCreateNode(graph, "face_gan_0", Zask::FACE_GAN);
    ASSERT_NE(node, nullptr);

    constexpr int64_t kUnset = -1;
    struct Step {
        const char* what;
        std::string path;  // empty: no path in the bundle
        bool dirty;
        int64_t detect;  // the node's value after the step
    };
    const Step steps[] = {
        {"no path: nothing set", "", false, kUnset},
        {"a file with an integer", three, true, 3},
        {"the same path is not read again", three, true, 3},
        {"a new file", five, true, 5},
        {"no integer: nothing written", none, true, 5},
        {"a string is not an integer", text, true, 5},
        {"a fraction is not an integer", fraction, true, 5},
        {"not JSON", broken, true, 5},
        {"empty file", empty, true, 5},
        {"outside the effect: refused", foreign, true, 5},
        {"back to an earlier file", three, true, 3},
        {"path gone: configuration kept", "", false, 3},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        bundle = VRC::CBundle();
        if (!step.path.empty()) {
            VRC::CBundle paths;
            paths.SetString("facegan", step.path);
            bundle.SetBundle("algorithm_param_config_path", paths);
        }
        EXPECT_EQ(adapter.checkParamDirty(process, runtime), step.dirty);
        RequirementUpdateContext context{process, runtime, nullptr, false, 0};
        adapter.updateRequirement(node, context);
        const auto& ints = node->getIntParams();
        EXPECT_EQ(ints.count("face_gan_detect_config") ? ints.at("face_gan_detect_config") : kUnset, step.detect);
    }
}

TEST_F(FaceGanFixture, SamePathIsReadOnlyOnce) {
    calv_test::TempFolder effect("facegan_once");
    const std::string path = effect.write("gan.json", "{\"detectConfig\": 3}");
    manager->getResourceFinder()->setEffectRoots({effect.path()});
    ZaskAlgorithmAdapterManager adapters(manager.get());
    adapter.setAdapterManager(&adapters);
    Zask::testing::ScopedScriptedType ganAlgorithm(Zask::FACE_GAN, Zask::testing::AlgorithmScript());
    Zask::GraphNode* node = ZaskAdapterBase::getOrCreateNode(graph, "face_gan_0", Zask::FACE_GAN);
    VRC::CBundle paths;
    paths.SetString("facegan", path);
    bundle.SetBundle("algorithm_param_config_path", paths);
    RequirementUpdateContext context{process, runtime, nullptr, false, 0};
    adapter.updateRequirement(node, context);
    // The file changes on disk, the path does not: the node keeps the first value.
    effect.write("gan.json", "{\"detectConfig\": 4}");
    adapter.updateRequirement(node, context);
    EXPECT_EQ(node->getIntParams().at("face_gan_detect_config"), 3);
}

TEST_F(FaceGanFixture, GeneratedFacesWithTheirBounds) {
    struct Row {
        const char* what;
        size_t faces;
        size_t bytes;
        int objectType;
        int32_t count;
        int32_t expectType;
    };
    const Row rows[] = {
        {"two faces", 2, 1000, 4, 2, 4},
        {"object type 8 is kept", 1, 1000, 8, 1, 8},
        {"object type 9 leaves the cleared value", 1, 1000, 9, 1, 0},
        {"negative object type leaves the cleared value", 1, 1000, -1, 1, 0},
        {"image bytes past the entry are cut", 1, 60000, 1, 1, 1},
        {"faces past the record are dropped", 25, 16, 2, 20, 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        gan->faces.clear();
        for (size_t i = 0; i < row.faces; ++i) {
            gan->faces.push_back(ganFace(static_cast<int>(i), row.bytes, row.objectType));
        }
        target->clear();
        bundle = VRC::CBundle();
        ASSERT_TRUE(convert());
        EXPECT_EQ(bundle.GetHandle("facegan"), target.get());
        ASSERT_EQ(target->face_count, row.count);
        EXPECT_EQ(target->image_width, 720);
        EXPECT_EQ(target->image_height, 1280);
        const FaceGanEntry& last = target->faces[row.count - 1];
        EXPECT_EQ(last.faceID, row.count - 1);
        EXPECT_EQ(last.objectType, row.expectType);
        EXPECT_FLOAT_EQ(last.doubleRate, 0.5f);
        EXPECT_FLOAT_EQ(last.plumpRate, 0.25f);
        EXPECT_EQ(last.outChannel, 3);
        const size_t kept = std::min(row.bytes, FaceGanEntry::kDataBytes);
        EXPECT_EQ(last.data[kept - 1], 0x5A);
        if (kept < FaceGanEntry::kDataBytes) {
            EXPECT_EQ(last.data[kept], 0);
        }
        EXPECT_FLOAT_EQ(last.affine[0], 1.0f);
        EXPECT_FLOAT_EQ(last.affine[5], 6.0f);
        // Box truncated: (10.7, 20.2, 10.7 + 100.6, 20.2 + 50.5).
        EXPECT_EQ(last.rect[0], 10);
        EXPECT_EQ(last.rect[1], 20);
        EXPECT_EQ(last.rect[2], 111);
        EXPECT_EQ(last.rect[3], 70);
        if (row.count < algorithm_result_face_gan_st::kMaxFaces) {
            EXPECT_EQ(target->faces[row.count].faceID, 0);
        }
    }
}

TEST_F(FaceGanFixture, NoFacesChangeNothingAndNoTargetFails) {
    gan->faces.clear();
    EXPECT_TRUE(convert());
    EXPECT_FALSE(bundle.ContainsKey("facegan"));
    gan->faces = {ganFace(1, 10, 1)};
    ConversionContext context{process, runtime, graph, nullptr, nullptr, &result, nullptr};
    calv_testing::EngineLogCapture log;
    EXPECT_FALSE(adapter.zask2OldAlgorithmResult(context));
    EXPECT_EQ(log.count("faceGanResult"), 1);
    EXPECT_FALSE(bundle.ContainsKey("facegan"));
}

TEST(FaceGanRecord, ClearZeroesEverythingCloneCopies) {
    auto record = std::make_unique<algorithm_result_face_gan_st>();
    record->header[0] = 7;
    record->face_count = 2;
    record->faces[19].data[49151] = 3;
    record->faces[19].rect[3] = 9;
    std::unique_ptr<algorithm_result_face_gan_st> copy(record->clone());
    record->clear();
    EXPECT_EQ(record->header[0], 0u);
    EXPECT_EQ(record->face_count, 0);
    EXPECT_EQ(record->faces[19].data[49151], 0);
    EXPECT_EQ(record->faces[19].rect[3], 0);
    EXPECT_EQ(copy->header[0], 7u);
    EXPECT_EQ(copy->faces[19].data[49151], 3);
    EXPECT_EQ(copy->faces[19].rect[3], 9);
    EXPECT_STREQ(copy->getClassName(), "algorithm_result_face_gan_st");
}

// Through the manager: the face-GAN requirement builds the node behind the
// real face node, a scripted node writes a face and the registered adapter
// publishes it.
TEST(FaceGanFrame, RequirementBitBuildsTheNodeAndPublishesTheRecord) {
    registerZaskFaceAdapter();
    registerZaskFaceGanAdapter();
    Zask::testing::AlgorithmScript script;
    script.inputs = {{0, Zask::RESULT_BLIT_IMAGE}};
    script.outputs = {{0, Zask::RESULT_FACE_GAN}};
    script.writer = [](Zask::testing::ScriptedAlgorithm&, Zask::ZaskAlgorithmNodeContext&, Zask::ZaskBuffer& buffer,
                       uint32_t) { dynamic_cast<Zask::FaceGanBuffer&>(buffer).faces = {ganFace(4, 64, 2)}; };
    Zask::testing::ScopedScriptedType ganAlgorithm(Zask::FACE_GAN, script);
    calv_test::KeyFrame run;
    ASSERT_NO_FATAL_FAILURE(run.process("facegan"));
    auto& manager = run.manager;
    VRC::CBundle& bundle = run.bundle;
    Zask::Graph* graph = manager->getDefaultGraph();
    ASSERT_NE(graph->getNode("face_gan_0"), nullptr);
    ASSERT_NE(graph->getNode("face_0"), nullptr);
    auto* record = static_cast<algorithm_result_face_gan_st*>(bundle.GetHandle("facegan"));
    ASSERT_NE(record, nullptr);
    ASSERT_EQ(record->face_count, 1);
    EXPECT_EQ(record->faces[0].faceID, 4);
    EXPECT_EQ(record->faces[0].objectType, 2);
}
