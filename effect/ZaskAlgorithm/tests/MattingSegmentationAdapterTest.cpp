// The head-segmentation, matting, video-matting, sky and scene-normal
// adapters: node parameters, the records with their capacities, the
// snapshot and histogram events, the video-matting input node, and a frame
// through the manager.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "algorithm_graph/Algorithm/HeadSeg/HeadSegBuffer.h"
#include "algorithm_graph/Algorithm/Matting/MattingBuffer.h"
#include "algorithm_graph/Algorithm/SceneNormal/SceneNormalBuffer.h"
#include "algorithm_graph/Algorithm/SkySeg/SkySegBuffer.h"
#include "algorithm_graph/Base/AlgorithmInput.h"
#include "algorithm_graph/Base/Graph.h"
#include "algorithm_graph/Base/ZaskAlgorithmNode.h"
#include "scene_engine/Runtime/Algorithm/Engine/LEAlgorithmResult.h"
#include "scene_engine/testing/OwnedAlgorithms.h"
#include "algorithm_graph/testing/ScriptedAlgorithm.h"
#include "effect/ZaskAlgorithm/HeadSeg/ZaskHeadSegAdapter.h"
#include "effect/ZaskAlgorithm/Matting/ZaskMattingAdapter.h"
#include "effect/ZaskAlgorithm/SceneNormal/ZaskSceneNormalAdapter.h"
#include "effect/ZaskAlgorithm/SkySeg/ZaskSkySegAdapter.h"
#include "effect/ZaskAlgorithm/VideoMatting/ZaskVideoMattingAdapter.h"
#include "effect/ZaskAlgorithm/tests/AdapterTestSupport.h"
#include "effect/ZaskAlgorithm/tests/ManagerFixture.h"
#include "effect/base/DeviceInfoCapInterface.h"
#include "effect/base/VQEContext.h"
#include "effect/effect_framework/algorithm/AlgorithmResultHeadSeg.h"
#include "effect/effect_framework/algorithm/AlgorithmResultMatting.h"
#include "effect/effect_framework/algorithm/AlgorithmResultSceneNormal.h"
#include "foundation/tests/EngineLogCapture.h"
#include "render_core/core/CBundle.h"
#include "render_core/util/device/DeviceInfo.h"

using namespace VQE;
using LustrinEngine::SharePtr;

namespace {

struct MattingEvents : VQS::IEventProducer {
    std::vector<bool> snapshots;
    std::vector<VQS::HistogramEvent> histograms;
    bool snapshot(const VQS::NtfEvent<VQS::SnapshotDetectEvent>* event) {
        EXPECT_EQ(event->m_layer, VQS::EVENT_QUEUE_LAYER_3);
        snapshots.push_back(event->m_data.snapshotDetectResult);
        return true;
    }
    bool histogram(const VQS::NtfEvent<VQS::HistogramEvent>* event) {
        EXPECT_EQ(event->m_layer, VQS::EVENT_QUEUE_LAYER_3);
        histograms.push_back(event->m_data);
        return true;
    }
};

SharePtr<Zask::MattingResult> mattingResult(int32_t width, int32_t height, std::vector<uint8_t> mask, int state = 0) {
    SharePtr<Zask::MattingResult> result(new Zask::MattingResult());
    result->width = width;
    result->height = height;
    result->mask_data = std::move(mask);
    result->rect[0] = 0.1f;
    result->rect[1] = 0.2f;
    result->rect[2] = 0.5f;
    result->rect[3] = 0.6f;
    result->take_this = state;
    return result;
}

class MattingFixture : public ::testing::Test {
protected:
    void SetUp() override {
        events.InitEventSystem(effectManager.getEventSystem());
        ASSERT_TRUE(events.addConsumerFunc(&MattingEvents::snapshot));
        ASSERT_TRUE(events.addConsumerFunc(&MattingEvents::histogram));
        matting = SharePtr<Zask::MattingBuffer>(new Zask::MattingBuffer());
        video = SharePtr<Zask::MattingBuffer>(new Zask::MattingBuffer());
        result.addResult(Zask::MATTING, matting.get());
        result.addResult(Zask::VIDEO_MATTING, video.get());
        runtime.bundle = &bundle;
    }

    bool convert(ZaskAdapterBase& adapter, algorithm_internal_result_st* record) {
        ConversionContext context{process, runtime, nullptr, record, nullptr, &result, &effectManager};
        return adapter.zask2OldAlgorithmResult(context);
    }

    void drain() {
        events.snapshots.clear();
        events.histograms.clear();
        effectManager.getEventSystem()->processNtf(10000);
    }

    EffectManager effectManager;
    MattingEvents events;
    SharePtr<Zask::MattingBuffer> matting;
    SharePtr<Zask::MattingBuffer> video;
    calv_testing::OwnedAlgorithmResult resultOwner;
    LustrinEngine::LEAlgorithmResult& result = *resultOwner;
    VRC::CBundle bundle;
    ZaskRuntimeInfo runtime;
    ZaskProcessInfo process;
    std::unique_ptr<AlgorithmManager> manager = calv_test::makeManager();
};

}  // namespace

TEST_F(MattingFixture, ModelTypeModesAndSnapshotParameters) {
    Zask::testing::ScopedScriptedType algorithm(Zask::MATTING, Zask::testing::AlgorithmScript());
    Zask::Graph* graph = manager->getDefaultGraph();
    Zask::GraphNode* node = ZaskAdapterBase::getOrCreateNode(graph, "matting_0", Zask::MATTING);
    ASSERT_NE(node, nullptr);
    ZaskMattingAdapter adapter;
    struct Row {
        const char* what;
        bool noRealTime, large, subject, snapshot;
        int64_t modelType, useSnapshot;
    };
    const Row rows[] = {
        {"plain", false, false, false, false, 1, 0},
        {"large model", false, true, false, false, 0, 0},
        {"subject model", false, false, true, false, 3, 0},
        {"large and subject: large wins", false, true, true, false, 0, 0},
        {"non-real-time wins over large", true, true, false, false, 2, 0},
        {"snapshot requested", false, false, false, true, 1, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ZaskProcessInfo info;
        info.extParam.mattingExtParam.useNoRealTimeMode = row.noRealTime;
        info.extParam.mattingExtParam.useLargeModel = row.large;
        info.extParam.mattingExtParam.useSubjectModel = row.subject;
        if (row.snapshot) info.zaskRequirement.enableRequiremnetBit(53);
        RequirementUpdateContext context{info, runtime, nullptr, false, 0};
        adapter.updateRequirement(node, context);
        const auto& ints = node->getIntParams();
        EXPECT_EQ(ints.at("matting_mp_modeltype"), row.modelType);
        EXPECT_EQ(ints.at("matting_use_snapshot"), row.useSnapshot);
        EXPECT_EQ(ints.at("matting_mp_edgemode"), 1);
        EXPECT_EQ(ints.at("matting_mp_frashevery"), 15);
        EXPECT_EQ(ints.at("matting_mp_outputminsidelen"), 128);
        EXPECT_FALSE(ints.count("matting_mp_imagemode")) << "no image mode in the bundle";
    }

    // The image mode is sent once per change.
    struct Step {
        int imageMode;  // -1: no key
        int sent;       // -1: nothing sent
    };
    int step = 0;
    for (const Step s : {Step{1, 0}, Step{1, -1}, Step{-1, -1}, Step{0, 1}, Step{0, -1}}) {
        SCOPED_TRACE(step++);
        graph->removeNode("matting_0");
        node = ZaskAdapterBase::getOrCreateNode(graph, "matting_0", Zask::MATTING);
        bundle = VRC::CBundle();
        if (s.imageMode >= 0) {
            VRC::CBundle require;
            require.SetBool("matting_image_mode", s.imageMode == 1);
            bundle.SetBundle("requireparam", require);
        }
        RequirementUpdateContext context{process, runtime, nullptr, false, 0};
        adapter.updateRequirement(node, context);
        const auto& ints = node->getIntParams();
        if (s.sent < 0) {
            EXPECT_FALSE(ints.count("matting_mp_imagemode"));
        } else {
            ASSERT_TRUE(ints.count("matting_mp_imagemode"));
            EXPECT_EQ(ints.at("matting_mp_imagemode"), s.sent);
        }
    }
}

TEST(MattingAdapter, SameParamsIgnoresTheModesSentEveryFrame) {
    ZaskMattingAdapter adapter;
    VqeAlgorithmArrayExtParam a;
    VqeAlgorithmArrayExtParam b;
    b.mattingExtParam.useNoRealTimeMode = true;
    b.mattingExtParam.useSubjectModel = true;
    EXPECT_TRUE(adapter.isSameParams(a, b));
    b.mattingExtParam.contour_stable = 0.5f;
    EXPECT_FALSE(adapter.isSameParams(a, b));
    b = a;
    b.mattingExtParam.supportNPU = true;
    EXPECT_FALSE(adapter.isSameParams(a, b));
    const char* const* models = nullptr;
    EXPECT_EQ(adapter.getAdditionalResources(&models), 2);
    EXPECT_STREQ(models[1], "mattingmodel/zv_matting_large_v3.0.model");
}

TEST_F(MattingFixture, MattingRecordRectangleSnapshotAndCapacity) {
    ZaskMattingAdapter adapter;
    struct Row {
        const char* what;
        int32_t width, height;
        int state;
        int32_t expectWidth;
        std::vector<bool> snapshots;
        int refusals;
    };
    const Row rows[] = {
        {"state 0 posts nothing", 4, 2, 0, 4, {}, 0},
        {"state 1 posts false", 4, 2, 1, 4, {false}, 0},
        {"state 2 posts true", 4, 2, 2, 4, {true}, 0},
        {"a mask filling the array", 448, 400, 0, 448, {}, 0},
        {"a mask past the array is refused whole", 448, 401, 0, 0, {}, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const size_t bytes = static_cast<size_t>(row.width) * static_cast<size_t>(row.height);
        matting->info = mattingResult(row.width, row.height, std::vector<uint8_t>(bytes, 9), row.state);
        auto target = std::make_unique<algorithm_result_matting_st>();
        target->buffer_state = 5;
        bundle = VRC::CBundle();
        calv_testing::EngineLogCapture log;
        ASSERT_TRUE(convert(adapter, target.get()));
        EXPECT_EQ(log.count("mattingMask fits the record"), row.refusals);
        EXPECT_EQ(bundle.GetHandle("matting"), target.get());
        EXPECT_EQ(target->mask_width, row.expectWidth);
        EXPECT_EQ(target->buffer_state, -1);
        EXPECT_EQ(target->image_buffer, nullptr);
        if (row.expectWidth > 0) {
            EXPECT_EQ(target->mask[bytes - 1], 9);
        } else {
            EXPECT_EQ(target->mask[0], 0);
        }
        EXPECT_FLOAT_EQ(target->result_rect.left, 0.1f);
        EXPECT_FLOAT_EQ(target->result_rect.bottom, 0.8f);
        EXPECT_FLOAT_EQ(target->result_rect.right, 0.6f);
        EXPECT_FLOAT_EQ(target->result_rect.top, 0.2f);
        drain();
        EXPECT_EQ(events.snapshots, row.snapshots);
        EXPECT_TRUE(events.histograms.empty()) << "portrait matting posts no histogram";
    }
}

TEST_F(MattingFixture, NonRealTimeModeFillsTheSharedImageBuffer) {
    ZaskMattingAdapter adapter;
    process.extParam.mattingExtParam.useNoRealTimeMode = true;
    matting->info = mattingResult(3, 2, {1, 2, 3, 4, 5, 6});
    auto target = std::make_unique<algorithm_result_matting_st>();
    ASSERT_TRUE(convert(adapter, target.get()));
    ASSERT_NE(target->image_buffer, nullptr);
    EXPECT_EQ(target->getUnRealTimeModeBuffer(), target->image_buffer.get());
    EXPECT_EQ(target->image_buffer->data, (std::vector<uint8_t>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(target->image_buffer->width, 3);
    EXPECT_EQ(target->image_buffer->height, 2);
    EXPECT_EQ(target->image_buffer->bytes_per_row, 3);
    EXPECT_EQ(target->image_buffer->pixel_format, 4);
    EXPECT_EQ(target->mask_width, 0) << "the inline fields stay cleared";

    // The buffer is kept, shared with copies, and survives clear.
    algorithm_image_result_buffer* kept = target->image_buffer.get();
    std::unique_ptr<algorithm_result_matting_st> copy(target->clone());
    target->clear();
    matting->info = mattingResult(1, 1, {7}, 0);
    ASSERT_TRUE(convert(adapter, target.get()));
    EXPECT_EQ(target->image_buffer.get(), kept);
    EXPECT_EQ(copy->image_buffer.get(), kept);
    EXPECT_EQ(copy->image_buffer->data, std::vector<uint8_t>{7});
}

TEST_F(MattingFixture, MissingResultIsSilent) {
    ZaskMattingAdapter adapter;
    ZaskVideoMattingAdapter videoAdapter;
    ZaskSkySegAdapter sky;
    result.addResult(Zask::SKY_SEG, SharePtr<Zask::SkySegBuffer>(new Zask::SkySegBuffer()).get());
    for (ZaskAdapterBase* each : std::vector<ZaskAdapterBase*>{&adapter, &videoAdapter, &sky}) {
        auto target = std::make_unique<algorithm_result_matting_st>();
        calv_testing::EngineLogCapture log;
        EXPECT_TRUE(convert(*each, target.get()));
        EXPECT_EQ(log.count("LEAssert"), 0);
    }
    EXPECT_EQ(bundle.Size(), 0u);
    drain();
    EXPECT_TRUE(events.snapshots.empty());
    EXPECT_TRUE(events.histograms.empty());
}

TEST_F(MattingFixture, VideoMattingHistogramAndItsTwoKeys) {
    ZaskVideoMattingAdapter adapter;
    struct Row {
        const char* what;
        bool noRealTime;
        int32_t width, height;
        std::vector<uint8_t> mask;
        bool posted;
    };
    const Row rows[] = {
        {"2 x 2 inline", false, 2, 2, {0, 0, 255, 255}, true},
        {"2 x 2 in the image buffer", true, 2, 2, {0, 0, 255, 255}, true},
        {"an empty mask posts no histogram", false, 0, 0, {}, false},
        {"an empty image-buffer mask posts no histogram", true, 0, 5, {}, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        process.extParam.mattingExtParam.useNoRealTimeMode = row.noRealTime;
        video->info = mattingResult(row.width, row.height, row.mask, 2);
        bundle = VRC::CBundle();
        auto target = std::make_unique<algorithm_result_matting_st>();
        ASSERT_TRUE(convert(adapter, target.get()));
        EXPECT_EQ(bundle.GetHandle("matting"), target.get());
        EXPECT_EQ(bundle.GetHandle("video_scaled_src_0_matting"), target.get());
        drain();
        EXPECT_EQ(events.snapshots, std::vector<bool>{true});
        ASSERT_EQ(events.histograms.size(), row.posted ? 1u : 0u);
        if (!row.posted) continue;
        const VQS::HistogramEvent& histogram = events.histograms[0];
        EXPECT_STREQ(histogram.key, "video_scaled_src_0");
        float total = 0.0f;
        for (float share : histogram.hueHistogram) total += share;
        EXPECT_FLOAT_EQ(histogram.hueHistogram[0], 0.5f);
        EXPECT_FLOAT_EQ(histogram.hueHistogram[255], 0.5f);
        EXPECT_FLOAT_EQ(total, 1.0f) << "all other bins are 0";
    }
}

TEST_F(MattingFixture, VideoMattingInputNodeAndRemovalOnlyWhenDisabled) {
    ZaskVideoMattingAdapter adapter;
    Zask::testing::ScopedScriptedType algorithm(Zask::VIDEO_MATTING, Zask::testing::AlgorithmScript());
    Zask::Graph* graph = manager->getDefaultGraph();
    Zask::GraphNode* node = adapter.getOrCreateNode(VqeRequirement(), graph);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->getName(), "video_matting_0");
    Zask::GraphNode* input = graph->getNode("video_input_0");
    ASSERT_NE(input, nullptr);
    EXPECT_EQ(input->getType(), Zask::RAW_IMAGE_PRODUCER);
    const auto* info = dynamic_cast<const Zask::AlgorithmInputInfo*>(input->getStructParam());
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->inputType, 0);
    EXPECT_EQ(info->inputSource, 1);

    adapter.removeNode(graph);
    EXPECT_NE(graph->getNode("video_matting_0"), nullptr) << "an enabled node stays";
    adapter.enable(graph, false);
    adapter.removeNode(graph);
    EXPECT_EQ(graph->getNode("video_matting_0"), nullptr);
    EXPECT_EQ(graph->getNode("video_input_0"), nullptr);
}

namespace {

struct FakeDeviceInfo : DeviceInfoCapInterface {
    bool sensors = false;
    bool rotation = false;
    bool isEnableBuildInSensor() override { return sensors; }
    void setBuildInSensorNeedforZask(bool) override {}
    bool isRotationDataAvailable() override { return rotation; }
};

}  // namespace

TEST_F(MattingFixture, SkyParametersFromTheRequirementAndTheDevice) {
    Zask::testing::ScopedScriptedType algorithm(Zask::SKY_SEG, Zask::testing::AlgorithmScript());
    Zask::Graph* graph = manager->getDefaultGraph();
    Zask::GraphNode* node = ZaskAdapterBase::getOrCreateNode(graph, "skyseg_0", Zask::SKY_SEG);
    ASSERT_NE(node, nullptr);
    ZaskSkySegAdapter adapter;
    VQEContext vqeContext;
    FakeDeviceInfo device;
    vqeContext.registerCap("DeviceInfoCap", static_cast<DeviceInfoCapInterface*>(&device));
    VQEContextSetter current(&vqeContext);
    struct Row {
        const char* what;
        bool nevra, sensors, rotation;
        int64_t viz, lowAngle;
    };
    const Row rows[] = {
        {"plain", false, false, false, 0, 0},
        {"nevra", true, false, false, 1, 0},
        {"sensors without rotation", false, true, false, 0, 0},
        {"rotation without sensors", false, false, true, 0, 0},
        {"sensors and rotation", false, true, true, 0, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        device.sensors = row.sensors;
        device.rotation = row.rotation;
        ZaskProcessInfo info;
        if (row.nevra) info.zaskRequirement.enableRequiremnetBit(55);
        RequirementUpdateContext context{info, runtime, nullptr, false, 0};
        adapter.updateRequirement(node, context);
        const auto& ints = node->getIntParams();
        EXPECT_EQ(ints.at("skyseg_is_dorvo_viz"), row.viz);
        EXPECT_EQ(ints.at("skyseg_stop_seg_for_low_angle"), row.lowAngle);
        EXPECT_EQ(ints.at("skyseg_guided_filters"), VRC::CDeviceInfo::isPoorThaniPhone7() ? 4 : 2);
    }
}

TEST_F(MattingFixture, SkyRecordAndItsCapacity) {
    ZaskSkySegAdapter adapter;
    SharePtr<Zask::SkySegBuffer> sky(new Zask::SkySegBuffer());
    result.addResult(Zask::SKY_SEG, sky.get());
    struct Row {
        int32_t width, height, expectWidth;
        int refusals;
    };
    for (const Row row : {Row{8, 4, 8, 0}, Row{448, 400, 448, 0}, Row{448, 401, 0, 1}}) {
        SCOPED_TRACE(row.height);
        sky->result = SharePtr<Zask::SkyResult>(new Zask::SkyResult());
        sky->result->width = row.width;
        sky->result->height = row.height;
        sky->result->mask_data.assign(static_cast<size_t>(row.width) * static_cast<size_t>(row.height), 3);
        sky->result->valid = true;
        sky->result->channel = 1;
        auto target = std::make_unique<algorithm_result_matting_st>();
        calv_testing::EngineLogCapture log;
        ASSERT_TRUE(convert(adapter, target.get()));
        EXPECT_EQ(log.count("skyMask fits the record"), row.refusals);
        EXPECT_EQ(bundle.GetHandle("skyseg"), target.get());
        EXPECT_EQ(target->mask_width, row.expectWidth);
        EXPECT_EQ(target->sky_valid, 1);
        EXPECT_EQ(target->sky_channels, 1);
    }
    drain();
    EXPECT_TRUE(events.snapshots.empty());
}

TEST(HeadSegAdapter, HeadsMatricesCapacityAndTheBlitImage) {
    ZaskHeadSegAdapter adapter;
    EXPECT_TRUE(adapter.keepNodeAlive());
    EXPECT_EQ(adapter.getDependencies(), std::vector<Zask::AlgorithmType>{Zask::FACE});
    SharePtr<Zask::HeadSegBuffer> heads(new Zask::HeadSegBuffer());
    auto addHead = [&](int32_t width, int32_t height, int32_t channels, uint8_t value) {
        SharePtr<Zask::HeadSegInfo> head(new Zask::HeadSegInfo());
        head->width = width;
        head->height = height;
        head->channel = channels;
        head->alpha.assign(static_cast<size_t>(width) * height * channels, value);
        head->matrix = {1, 2, 3, 4, 5, 6, 7};
        head->xScale = 0.5;
        head->yScale = 0.25;
        heads->heads.push_back(head);
    };
    addHead(64, 64, 4, 1);    // 16384 bytes: fills the entry
    addHead(128, 128, 2, 2);  // past the entry: refused
    addHead(8, 8, 1, 3);      // a third head has no entry
    calv_testing::OwnedAlgorithmResult resultOwner;
    LustrinEngine::LEAlgorithmResult& result = *resultOwner;
    result.addResult(Zask::HEAD_SEG, heads.get());
    VRC::CBundle bundle;
    ZaskRuntimeInfo runtime;
    runtime.bundle = &bundle;
    ZaskProcessInfo process;
    auto target = std::make_unique<algorithm_result_head_seg_st>();
    {
        SCOPED_TRACE("no blit image");
        ConversionContext context{process, runtime, nullptr, target.get(), nullptr, &result, nullptr};
        calv_testing::EngineLogCapture log;
        EXPECT_FALSE(adapter.zask2OldAlgorithmResult(context));
        EXPECT_EQ(log.count("blitBuffer"), 1);
        EXPECT_FALSE(bundle.ContainsKey("headSeg"));
    }
    SharePtr<Zask::ZaskBlitImage> blit = calv_test::makeBlit(36, 64);
    result.addResult(Zask::TEXTURE_BLIT, blit.get());
    ConversionContext context{process, runtime, nullptr, target.get(), nullptr, &result, nullptr};
    calv_testing::EngineLogCapture log;
    ASSERT_TRUE(adapter.zask2OldAlgorithmResult(context));
    EXPECT_EQ(log.count("headMask fits the record"), 1);
    EXPECT_EQ(bundle.GetHandle("headSeg"), target.get());
    EXPECT_EQ(target->head_count, 2);
    EXPECT_EQ(target->heads[0].mask[16383], 1);
    EXPECT_DOUBLE_EQ(target->heads[0].affine[5], 6.0);
    EXPECT_DOUBLE_EQ(target->heads[0].scale[1], 0.25);
    EXPECT_EQ(target->heads[1].mask[0], 0) << "the oversized mask is not copied";
    EXPECT_DOUBLE_EQ(target->heads[1].affine[0], 1.0);
}

TEST(SceneNormalAdapter, MapCopyAssertionsAndCapacity) {
    ZaskSceneNormalAdapter adapter;
    SharePtr<Zask::SceneNormalBuffer> normal(new Zask::SceneNormalBuffer());
    calv_testing::OwnedAlgorithmResult resultOwner;
    LustrinEngine::LEAlgorithmResult& result = *resultOwner;
    result.addResult(Zask::SCENE_NORMAL, normal.get());
    VRC::CBundle bundle;
    ZaskRuntimeInfo runtime;
    runtime.bundle = &bundle;
    ZaskProcessInfo process;
    struct Row {
        const char* what;
        bool info, target;
        int32_t width, height;
        size_t bytes;
        bool converted;
        int32_t expectWidth;
        const char* assertion;
    };
    const Row rows[] = {
        {"no info", false, true, 0, 0, 0, false, 0, "dozSceneNormalResult"},
        {"no data", true, true, 4, 4, 0, false, 0, "dozSceneNormalResult"},
        {"no target", true, false, 4, 4, 48, false, 0, "sceneNormalResult"},
        {"a small map", true, true, 4, 4, 48, true, 4, nullptr},
        {"a map filling the array", true, true, 128, 224, 86016, true, 128, nullptr},
        {"a map past the array is refused whole", true, true, 128, 225, 86400, true, 0, "normalMap fits the record"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        normal->info = SharePtr<Zask::SceneNormalInfo>();
        if (row.info) {
            normal->info = SharePtr<Zask::SceneNormalInfo>(new Zask::SceneNormalInfo());
            normal->info->width = row.width;
            normal->info->height = row.height;
            normal->info->mask_data.assign(row.bytes, 6);
        }
        bundle = VRC::CBundle();
        auto target = std::make_unique<algorithm_result_scene_normal_st>();
        ConversionContext context{process, runtime, nullptr, row.target ? target.get() : nullptr, nullptr, &result,
                                  nullptr};
        calv_testing::EngineLogCapture log;
        EXPECT_EQ(adapter.zask2OldAlgorithmResult(context), row.converted);
        if (row.assertion) {
            EXPECT_EQ(log.count(row.assertion), 1);
        }
        EXPECT_EQ(bundle.ContainsKey("sceneNormal"), row.converted);
        EXPECT_EQ(target->normal_width, row.expectWidth);
        if (row.expectWidth > 0) {
            EXPECT_EQ(target->normal_map[row.bytes - 1], 6);
        }
    }
}

TEST(MattingRecords, ClearKeepsTheImageBufferAndStateCloneShares) {
    auto record = std::make_unique<algorithm_result_matting_st>();
    EXPECT_EQ(record->buffer_state, -1);
    record->image_buffer = std::make_shared<algorithm_image_result_buffer>();
    record->buffer_state = 3;
    record->mask[179199] = 1;
    record->mask_width = 2;
    record->sky_valid = 1;
    record->result_rect.top = 0.5f;
    std::unique_ptr<algorithm_result_matting_st> copy(record->clone());
    record->clear();
    EXPECT_EQ(record->mask[179199], 0);
    EXPECT_EQ(record->mask_width, 0);
    EXPECT_EQ(record->sky_valid, 0);
    EXPECT_FLOAT_EQ(record->result_rect.top, 0.0f);
    EXPECT_EQ(record->buffer_state, 3);
    EXPECT_NE(record->image_buffer, nullptr);
    EXPECT_EQ(copy->image_buffer, record->image_buffer);
    EXPECT_EQ(copy->mask[179199], 1);
    EXPECT_STREQ(copy->getClassName(), "algorithm_result_matting_st");

    auto normal = std::make_unique<algorithm_result_scene_normal_st>();
    normal->header[0] = 3;
    normal->normal_map[86015] = 2;
    std::unique_ptr<algorithm_result_scene_normal_st> normalCopy(normal->clone());
    normal->clear();
    EXPECT_EQ(normal->header[0], 0u);
    EXPECT_EQ(normal->normal_map[86015], 0);
    EXPECT_EQ(normalCopy->normal_map[86015], 2);
}

// Through the manager: each requirement builds its node behind the blit and
// the registered adapter publishes the record a scripted node wrote.
TEST(MattingSegmentationFrame, RequirementKeysBuildTheNodesAndPublishTheRecords) {
    registerZaskMattingAdapter();
    registerZaskSkySegAdapter();
    registerZaskSceneNormalAdapter();
    Zask::testing::AlgorithmScript mattingScript;
    mattingScript.inputs = {{0, Zask::RESULT_BLIT_IMAGE}};
    mattingScript.outputs = {{0, Zask::RESULT_MATTING}};
    mattingScript.writer = [](Zask::testing::ScriptedAlgorithm&, Zask::ZaskAlgorithmNodeContext&,
                              Zask::ZaskBuffer& buffer, uint32_t) {
        dynamic_cast<Zask::MattingBuffer&>(buffer).info = mattingResult(2, 2, {1, 2, 3, 4});
    };
    Zask::testing::ScopedScriptedType mattingAlgorithm(Zask::MATTING, mattingScript);
    Zask::testing::AlgorithmScript skyScript;
    skyScript.inputs = {{0, Zask::RESULT_BLIT_IMAGE}};
    skyScript.outputs = {{0, Zask::RESULT_SKY_SEG}};
    skyScript.writer = [](Zask::testing::ScriptedAlgorithm&, Zask::ZaskAlgorithmNodeContext&,
                          Zask::ZaskBuffer& buffer, uint32_t) {
        SharePtr<Zask::SkyResult> sky(new Zask::SkyResult());
        sky->width = 1;
        sky->height = 1;
        sky->mask_data = {8};
        dynamic_cast<Zask::SkySegBuffer&>(buffer).result = sky;
    };
    Zask::testing::ScopedScriptedType skyAlgorithm(Zask::SKY_SEG, skyScript);
    Zask::testing::AlgorithmScript normalScript;
    normalScript.inputs = {{0, Zask::RESULT_BLIT_IMAGE}};
    normalScript.outputs = {{0, Zask::RESULT_SCENE_NORMAL}};
    normalScript.writer = [](Zask::testing::ScriptedAlgorithm&, Zask::ZaskAlgorithmNodeContext&,
                             Zask::ZaskBuffer& buffer, uint32_t) {
        SharePtr<Zask::SceneNormalInfo> info(new Zask::SceneNormalInfo());
        info->width = 1;
        info->height = 1;
        info->mask_data = {1, 2, 3};
        dynamic_cast<Zask::SceneNormalBuffer&>(buffer).info = info;
    };
    Zask::testing::ScopedScriptedType normalAlgorithm(Zask::SCENE_NORMAL, normalScript);
    struct Row {
        const char* key;
        const char* node;
        const char* bundleKey;
    };
    for (const Row row : {Row{"matting", "matting_0", "matting"}, Row{"skySegDetect", "skyseg_0", "skyseg"},
                          Row{"sceneNormal", "scene_normal_0", "sceneNormal"}}) {
        SCOPED_TRACE(row.key);
        calv_test::KeyFrame run;
        ASSERT_NO_FATAL_FAILURE(run.process(row.key));
        ASSERT_NE(run.manager->getDefaultGraph()->getNode(row.node), nullptr);
        EXPECT_NE(run.bundle.GetHandle(row.bundleKey), nullptr);
    }
    calv_test::KeyFrame run;
    ASSERT_NO_FATAL_FAILURE(run.process("matting"));
    auto* record = static_cast<algorithm_result_matting_st*>(run.bundle.GetHandle("matting"));
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->mask_width, 2);
    EXPECT_EQ(record->mask[3], 4);
}
