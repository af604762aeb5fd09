// The face adapter: its node parameters, and its record, bundle handles and
// notification for scripted face-node results.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "algorithm_graph/Algorithm/Face/FaceBuffer.h"
#include "algorithm_graph/Base/Graph.h"
#include "algorithm_graph/Base/ZaskAlgorithmNode.h"
#include "algorithm_graph/Base/ZaskBuffer.h"
#include "scene_engine/Runtime/Algorithm/Engine/LEAlgorithmResult.h"
#include "scene_engine/testing/OwnedAlgorithms.h"
#include "effect/ZaskAlgorithm/Face/ZaskFaceAdapter.h"
#include "effect/ZaskAlgorithm/ZaskAlgorithmConstants.h"
#include "effect/ZaskAlgorithm/tests/ManagerFixture.h"
#include "effect/ZaskAlgorithm/tests/ScriptedAdapter.h"
#include "effect/ZaskAlgorithm/tests/TempFolder.h"
#include "effect/ZaskAlgorithm/AlgorithmResourceFinder.h"
#include "effect/base/EffectManager.h"
#include "effect/effect_framework/algorithm/AlgorithmResultFace.h"
#include "effect/effect_framework/algorithm/FaceDisplaySize.h"
#include "effect/effect_framework/event/IEventProducer.h"
#include "effect/effect_framework/event/VqeEvent.h"
#include "foundation/tests/EngineLogCapture.h"
#include "render_core/core/CBundle.h"

using namespace VQE;
using LustrinEngine::SharePtr;
using LustrinEngine::Vector2f;

namespace {

constexpr float kPi = 3.1415927f;

struct FaceEvents : VQS::IEventProducer {
    std::vector<algorithm_result_face_st> seen;
    bool handle(const VQS::NtfEvent<algorithm_result_face_st>* event) {
        EXPECT_EQ(event->m_layer, VQS::EVENT_QUEUE_LAYER_3);
        EXPECT_EQ(event->m_forwardToEngine, 1);
        seen.push_back(event->m_data);
        return true;
    }
};

// One conversion setting: a 720 x 1280 display, a 180 x 320 blit image, a
// face buffer the test fills, and an effect manager whose bus the adapter posts to.
class FaceAdapterFixture : public ::testing::Test {
protected:
    void SetUp() override {
        events.InitEventSystem(effectManager.getEventSystem());
        ASSERT_TRUE(events.addConsumerFunc(&FaceEvents::handle));
        graph = manager->getDefaultGraph();
        faceNode = ZaskAdapterBase::getOrCreateNode(graph, DEFAUT_FACE_NODE_NAME, Zask::FACE);
        ASSERT_NE(faceNode, nullptr);
        blit = SharePtr<Zask::ZaskBlitImage>(new Zask::ZaskBlitImage());
        blit->setWidth(180);
        blit->setHeight(320);
        blit->setPixelFormat(Zask::LE_PIXEL_FORMAT_RGBA8);
        faces = SharePtr<Zask::FaceBuffer>(new Zask::FaceBuffer());
        result.addResult(Zask::TEXTURE_BLIT, blit.get());
        result.addResult(Zask::FACE, faces.get());
        texture.width = 720;
        texture.height = 1280;
        runtime.srcTexture = &texture;
        runtime.bundle = &bundle;
        runtime.extraValue = -1;
        target.reset(static_cast<algorithm_result_face_st*>(adapter.makeOldResult()));
    }

    Zask::Face106& addFace(float x, float y, float w, float h, int id) {
        SharePtr<Zask::Face106> face(new Zask::Face106());
        face->rect[0] = x;
        face->rect[1] = y;
        face->rect[2] = w;
        face->rect[3] = h;
        face->points_array.assign(106, Vector2f(0.5f, 0.25f));
        face->visibility_array.assign(106, 0.75f);
        face->ID = id;
        faces->faces.push_back(face);
        SharePtr<Zask::FaceOcclusion> occlusion(new Zask::FaceOcclusion());
        occlusion->id = id;
        faces->occlusions.push_back(occlusion);
        return *face;
    }

    bool convert() {
        target->clear();
        ConversionContext context{process, runtime, graph, target.get(), nullptr, &result, &effectManager};
        return adapter.zask2OldAlgorithmResult(context);
    }

    void drain() { effectManager.getEventSystem()->processNtf(10000); }

    EffectManager effectManager;
    FaceEvents events;
    std::unique_ptr<AlgorithmManager> manager = calv_test::makeManager();
    Zask::Graph* graph = nullptr;
    Zask::GraphNode* faceNode = nullptr;
    SharePtr<Zask::ZaskBlitImage> blit;
    SharePtr<Zask::FaceBuffer> faces;
    calv_testing::OwnedAlgorithmResult resultOwner;
    LustrinEngine::LEAlgorithmResult& result = *resultOwner;
    VRC::CBundle bundle;
    vqe_src_texture_st texture;
    ZaskRuntimeInfo runtime;
    ZaskProcessInfo process;
    ZaskFaceAdapter adapter;
    std::unique_ptr<algorithm_result_face_st> target;
};

template <class Mask>
SharePtr<Mask> maskOf(int32_t size, uint8_t fill, int32_t id) {
    SharePtr<Mask> mask(new Mask());
    mask->face_mask_size = size;
    mask->face_mask.assign(static_cast<size_t>(size * size), fill);
    for (int i = 0; i < 6; ++i) mask->warp_mat[i] = static_cast<float>(i + 1);
    mask->ID = id;
    return mask;
}

}  // namespace

TEST_F(FaceAdapterFixture, FaceGeometryInDisplayAndImagePixels) {
    Zask::Face106& face = addFace(0.25f, 0.5f, 0.25f, 0.25f, 7);
    face.yaw = kPi / 2;
    face.roll = -kPi;
    face.score = 0.5f;
    face.eye_dist = 0.125f;
    face.action = 0x41;
    face.tracking_cnt = 9;
    ASSERT_TRUE(convert());
    EXPECT_EQ(bundle.GetHandle("facedetect"), target.get());
    EXPECT_FALSE(bundle.ContainsKey("facedetect_0")) << "no pass key while the extra value is unset";
    EXPECT_DOUBLE_EQ(target->scale_x, 4.0);
    EXPECT_DOUBLE_EQ(target->scale_y, 4.0);
    EXPECT_EQ(target->image_width, 180);
    EXPECT_EQ(target->image_height, 320);
    EXPECT_EQ(target->image_pixel_format, static_cast<int32_t>(Zask::LE_PIXEL_FORMAT_RGBA8));

    struct Space {
        const char* what;
        const AIFaceInfo& info;
        AIRect rect;
        AIPoint point;
    };
    const Space spaces[] = {
        {"display", target->face_info, {180, 320, 360, 640}, {360.0f, 960.0f}},
        {"image", target->image_face_info, {45, 80, 90, 160}, {90.0f, 240.0f}},
    };
    for (const Space& s : spaces) {
        SCOPED_TRACE(s.what);
        ASSERT_EQ(s.info.face_count, 1);
        const AIFaceInfoBase& base = s.info.base_infos[0];
        EXPECT_EQ(base.rect.left, s.rect.left);
        EXPECT_EQ(base.rect.top, s.rect.top);
        EXPECT_EQ(base.rect.right, s.rect.right);
        EXPECT_EQ(base.rect.bottom, s.rect.bottom);
        EXPECT_FLOAT_EQ(base.points_array[105].x, s.point.x);
        EXPECT_FLOAT_EQ(base.points_array[105].y, s.point.y);
        EXPECT_FLOAT_EQ(base.visible_array[3], 0.75f);
        EXPECT_FLOAT_EQ(base.yaw, 90.0f);
        EXPECT_FLOAT_EQ(base.roll, -180.0f);
        EXPECT_FLOAT_EQ(base.score, 0.5f);
        EXPECT_FLOAT_EQ(base.eye_dist, 0.125f);
        EXPECT_EQ(base.id, 7);
        EXPECT_EQ(base.action, 0x41u);
        EXPECT_EQ(base.tracking_cnt, 9);
        // Without extra landmarks the four counts say so.
        const AIFaceInfoExtra& extra = s.info.extra_infos[0];
        EXPECT_EQ(extra.eye_count, -1);
        EXPECT_EQ(extra.eyebrow_count, -1);
        EXPECT_EQ(extra.lips_count, -1);
        EXPECT_EQ(extra.iris_count, -1);
    }
    EXPECT_EQ(target->extraOf(0), nullptr);
}

TEST_F(FaceAdapterFixture, ExtraLandmarksAreConvertedAndShortListsReadOnlyWhatExists) {
    addFace(0.0f, 0.0f, 1.0f, 1.0f, 1);
    SharePtr<Zask::FaceExtra> extra(new Zask::FaceExtra());
    extra->eye_count = 22;
    extra->eyebrow_count = 13;
    extra->lips_count = 64;
    extra->iris_count = 20;
    extra->eye_left.assign(22, Vector2f(0.5f, 0.5f));
    extra->lips.assign(3, Vector2f(1.0f, 0.0f));  // shorter than its count
    faces->extras.push_back(extra);
    ASSERT_TRUE(convert());
    const AIFaceInfoExtra& out = target->face_info.extra_infos[0];
    EXPECT_EQ(out.eye_count, 22);
    EXPECT_EQ(out.lips_count, 64);
    EXPECT_FLOAT_EQ(out.eye_left[21].x, 360.0f);
    EXPECT_FLOAT_EQ(out.eye_left[21].y, 640.0f);
    EXPECT_FLOAT_EQ(out.lips[2].x, 720.0f);
    EXPECT_FLOAT_EQ(out.lips[2].y, 1280.0f);
    EXPECT_FLOAT_EQ(out.lips[3].x, 0.0f);
    EXPECT_FLOAT_EQ(target->image_face_info.extra_infos[0].eye_left[0].x, 90.0f);
    EXPECT_EQ(target->extraOf(0), &out);
}

TEST_F(FaceAdapterFixture, MaskListsAndHandlesFollowTheRequest) {
    struct Row {
        const char* what;
        uint64_t flags;
        int faceCount;
        bool face0Mask;
        int mouthCount;  // -1: not a list of the target
        bool mouthHandle, teethHandle, faceHandle;
        int faceMaskCount;
    };
    const Row rows[] = {
        {"mouth and face masks, face 0 none, face 1 present", 0x70000000, 2, false, 1, true, true, true, 1},
        {"both faces present", 0x70000000, 2, true, 2, true, true, true, 2},
        {"mouth not wanted", 0, 1, true, -1, true, false, false, -1},
        {"no face", 0x70000000, 0, true, 0, false, false, false, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        bundle = VRC::CBundle();
        faces->clearRecords();
        for (int i = 0; i < row.faceCount; ++i) {
            addFace(0.1f, 0.1f, 0.2f, 0.2f, 100 + i);
            const bool present = i > 0 || row.face0Mask;
            faces->mouthMasks.push_back(maskOf<Zask::FaceMouthMask>(present ? 3 : 0, 0x11, 100 + i));
            faces->teethMasks.push_back(maskOf<Zask::FaceTeethMask>(present ? 2 : 0, 0x22, 100 + i));
            faces->faceMasks.push_back(maskOf<Zask::FaceFaceMask>(present ? 4 : 0, 0x33, 100 + i));
        }
        process.requirement.algorithmParam = row.flags;
        ASSERT_TRUE(convert());
        EXPECT_EQ(bundle.ContainsKey("mouth_mask"), row.faceCount > 0);
        EXPECT_EQ(bundle.GetHandle("mouth_mask") != nullptr, row.mouthHandle);
        EXPECT_EQ(bundle.GetHandle("teeth_mask") != nullptr, row.teethHandle);
        EXPECT_EQ(bundle.GetHandle("face_mask") != nullptr, row.faceHandle);
        if (row.mouthCount < 0) {
            EXPECT_EQ(target->mouth_mask, nullptr);
            EXPECT_EQ(target->teeth_mask, nullptr);
            EXPECT_EQ(target->face_mask, nullptr);
            auto* empty = static_cast<algorithm_result_mouth_mask_info_st*>(bundle.GetHandle("mouth_mask"));
            EXPECT_EQ(empty->count, 0);
            continue;
        }
        if (row.faceCount == 0) continue;
        ASSERT_NE(target->mouth_mask, nullptr);
        EXPECT_EQ(bundle.GetHandle("mouth_mask"), target->mouth_mask.get());
        EXPECT_EQ(target->mouth_mask->count, row.mouthCount);
        EXPECT_EQ(target->teeth_mask->count, row.mouthCount);
        EXPECT_EQ(target->face_mask->count, row.faceMaskCount);
        ASSERT_GE(target->mouth_mask->capacity, 2);
        const algorithm_face_mask_entry_st& first = target->mouth_mask->entries[0];
        const algorithm_face_mask_entry_st& second = target->mouth_mask->entries[1];
        EXPECT_EQ(second.face_mask_size, 3);
        EXPECT_EQ(second.mask[8], 0x11);
        EXPECT_EQ(second.mask[9], 0) << "only size x size bytes are copied";
        EXPECT_FLOAT_EQ(second.warp_mat[5], 6.0f);
        EXPECT_EQ(second.id, 101);
        EXPECT_EQ(target->face_mask->entries[1].mask[15], 0x33);
        if (!row.face0Mask) {
            EXPECT_EQ(first.face_mask_size, 0);
            EXPECT_EQ(first.mask[0], 0);
            EXPECT_EQ(first.id, 0);
        }
    }
}

TEST_F(FaceAdapterFixture, OccludedFacesAreLeftOutOfTheNotification) {
    struct Row {
        const char* what;
        std::vector<float> probs;
        std::vector<int> keptIds;
    };
    const Row rows[] = {
        {"0.9, 0.1, 0.95", {0.9f, 0.1f, 0.95f}, {101}},
        {"0.8 is occluded", {0.8f, 0.79f}, {101}},
        {"none occluded", {0.0f, 0.5f}, {100, 101}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        faces->clearRecords();
        for (size_t i = 0; i < row.probs.size(); ++i) {
            addFace(0.1f * static_cast<float>(i), 0.1f, 0.1f, 0.1f, 100 + static_cast<int>(i));
            faces->occlusions.back()->prob = row.probs[i];
        }
        events.seen.clear();
        ASSERT_TRUE(convert());
        drain();
        ASSERT_EQ(events.seen.size(), 1u);
        const algorithm_result_face_st& posted = events.seen[0];
        // The published record keeps every face.
        EXPECT_EQ(target->face_info.face_count, static_cast<int>(row.probs.size()));
        EXPECT_EQ(target->occlusion_count, static_cast<int>(row.probs.size()));
        ASSERT_EQ(posted.face_info.face_count, static_cast<int>(row.keptIds.size()));
        for (size_t k = 0; k < row.keptIds.size(); ++k) {
            EXPECT_EQ(posted.face_info.base_infos[k].id, row.keptIds[k]);
            EXPECT_EQ(posted.face_info.extra_infos[k].eye_count, -1);
            // The copy's image-space faces are its display-space faces.
            EXPECT_EQ(posted.image_face_info.base_infos[k].rect.right, posted.face_info.base_infos[k].rect.right);
        }
        for (size_t k = row.keptIds.size(); k < row.probs.size(); ++k) {
            EXPECT_EQ(posted.face_info.base_infos[k].id, 0);
            EXPECT_EQ(posted.face_info.base_infos[k].rect.right, 0);
            EXPECT_EQ(posted.face_info.extra_infos[k].eye_count, 0);
        }
    }
    // No face: the record itself is posted.
    faces->clearRecords();
    events.seen.clear();
    ASSERT_TRUE(convert());
    drain();
    ASSERT_EQ(events.seen.size(), 1u);
    EXPECT_EQ(events.seen[0].face_info.face_count, 0);
    EXPECT_DOUBLE_EQ(events.seen[0].scale_x, 4.0);
}

TEST_F(FaceAdapterFixture, PublicationByPass) {
    addFace(0.1f, 0.1f, 0.2f, 0.2f, 5);
    runtime.extraValue = 0;
    ASSERT_TRUE(convert());
    EXPECT_EQ(bundle.GetHandle("facedetect_0"), target.get());
    EXPECT_EQ(bundle.GetHandle("facedetect"), target.get());

    // Second pass with the face node off and nothing kept yet.
    bundle = VRC::CBundle();
    runtime.executeIndex = 1;
    graph->enableNode(faceNode, false);
    {
        calv_testing::EngineLogCapture log;
        EXPECT_FALSE(convert());
        EXPECT_EQ(log.count("m_faceResultPartBeauty"), 1);
    }
    EXPECT_FALSE(bundle.ContainsKey("facedetect"));

    // A second pass that runs keeps its record; a later skipped pass shows it.
    graph->enableNode(faceNode, true);
    ASSERT_TRUE(convert());
    EXPECT_EQ(bundle.GetHandle("facedetect_1"), target.get());
    EXPECT_FALSE(bundle.ContainsKey("facedetect"));
    ASSERT_NE(adapter.partBeautyResult(), nullptr);
    EXPECT_EQ(adapter.partBeautyResult()->face_info.base_infos[0].id, 5);
    graph->enableNode(faceNode, false);
    faces->clearRecords();
    ASSERT_TRUE(convert());
    EXPECT_EQ(bundle.GetHandle("facedetect_1"), adapter.partBeautyResult());
    EXPECT_EQ(adapter.partBeautyResult()->face_info.face_count, 1);
}

TEST_F(FaceAdapterFixture, PreconditionsFailWithTheirAssertion) {
    struct Row {
        const char* what;
        const char* assertion;
        std::function<void()> breakIt;
    };
    const std::vector<Row> rows = {
        {"no bundle", "context.runtimeInfo.bundle", [this] { runtime.bundle = nullptr; }},
        {"no source", "context.runtimeInfo.srcTexture", [this] { runtime.srcTexture = nullptr; }},
        {"empty blit image", "blitBuffer", [this] { blit->setWidth(0); }},
        {"no face node", "faceNode", [this] { graph->removeNode(DEFAUT_FACE_NODE_NAME); }},
        {"invalid pixel format", "blitBuffer->getPixelFormat() != Zask::LEPixelFormat::INVALID",
         [this] { blit->setPixelFormat(Zask::LE_PIXEL_FORMAT_INVALID); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        SetUp();
        addFace(0.1f, 0.1f, 0.2f, 0.2f, 5);
        row.breakIt();
        calv_testing::EngineLogCapture log;
        EXPECT_FALSE(convert());
        EXPECT_EQ(log.count(row.assertion), 1);
        EXPECT_EQ(target->face_info.face_count, 0);
    }
}

TEST_F(FaceAdapterFixture, NodeParametersFromTheRequirement) {
    struct Row {
        const char* what;
        uint64_t graphFlags;
        bool imageMode, pictureEdit;
        int32_t forceDetect;
        int64_t ability, mode, force;
    };
    const Row rows[] = {
        {"no face flags", 0, false, false, 0, 0x3F, 0x20000, 0},
        {"faceDetect280", (1ull << 28) | (1ull << 31), false, false, 0, 0x93F, 0x20000, 0},
        {"forced", 0, false, false, 1, 0x3F, 0x20000, 1},
        {"image mode never forces", 0, true, false, 1, 0x3F, 0x40000, 0},
        {"picture edit", 0, true, true, 1, 0x3F, 0x80000, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        process.zaskRequirement.algorithmParam = row.graphFlags;
        process.extParam.faceDetectExtParam.imageMode = row.imageMode;
        process.extParam.faceDetectExtParam.dectectIntervalTime = 3;
        process.pictureEditAppMode = row.pictureEdit;
        process.extParam.forceDetect = row.forceDetect;
        RequirementUpdateContext context{process, runtime, nullptr, true, 0};
        adapter.updateRequirement(faceNode, context);
        const auto& params = faceNode->getIntParams();
        EXPECT_EQ(params.at("face_detect_ability"), row.ability);
        EXPECT_EQ(params.at("face_detect_mode"), row.mode);
        EXPECT_EQ(params.at("face_force_detect"), row.force);
        EXPECT_EQ(params.at("face_fast_mode"), 1);
        EXPECT_EQ(params.at("face_detect_interval"), 3);
    }
}

TEST_F(FaceAdapterFixture, PartBeautySecondPassRunsOnEvery24th) {
    process.requirement.enableRequiremnetBit(47);
    runtime.executeIndex = 1;
    runtime.extraValue = -1;
    for (uint32_t sequence : {0u, 1u, 23u, 24u, 48u}) {
        RequirementUpdateContext context{process, runtime, nullptr, false, sequence};
        adapter.updateRequirement(faceNode, context);
        EXPECT_EQ(faceNode->isEnable(), sequence % 24 == 0) << sequence;
        // A set extra value with face part beauty forces detection.
        EXPECT_EQ(faceNode->getIntParams().at("face_force_detect"), 0);
    }
    runtime.extraValue = 1;
    RequirementUpdateContext context{process, runtime, nullptr, false, 1};
    adapter.updateRequirement(faceNode, context);
    EXPECT_EQ(faceNode->getIntParams().at("face_force_detect"), 1);
}

TEST_F(FaceAdapterFixture, ConfigurationCheckWithoutConfigurationWarnsOnce) {
    struct Row {
        const char* what;
        bool withSub;
    };
    for (const Row& row : {Row{"no sub-bundle", false}, Row{"no face entry", true}}) {
        SCOPED_TRACE(row.what);
        ZaskFaceAdapter fresh;
        bundle = VRC::CBundle();
        if (row.withSub) bundle.SetBundle("algorithm_param_config_path", VRC::CBundle());
        EXPECT_FALSE(fresh.checkParamDirty(process, runtime));
        EXPECT_FALSE(fresh.checkParamDirty(process, runtime));
        EXPECT_FALSE(fresh.isNeedFaceMaskProcess());
    }
    // A path no effect owns is refused like an unreadable file: dirty once, flag off.
    VRC::CBundle paths;
    paths.SetString("faceDetect", "/etc/passwd");
    bundle.SetBundle("algorithm_param_config_path", paths);
    EXPECT_TRUE(adapter.checkParamDirty(process, runtime));
    EXPECT_FALSE(adapter.checkParamDirty(process, runtime));
    EXPECT_FALSE(adapter.isNeedFaceMaskProcess());
}

TEST(FaceRecord, CloneOwnsItsMasksAndClearEmptiesThem) {
    algorithm_result_face_st record;
    EXPECT_EQ(record.scale_x, 0.0);
    record.header[0] = 42;
    record.mouth_mask = std::make_shared<algorithm_result_mouth_mask_info_st>();
    ASSERT_TRUE(record.mouth_mask->reserve(3));
    record.mouth_mask->count = 2;
    record.mouth_mask->entries[2].mask[7] = 9;
    record.face_info.face_count = 1;
    record.face_info.base_infos[0].id = 3;
    std::unique_ptr<algorithm_result_face_st> copy(record.clone());
    EXPECT_EQ(copy->header[0], 42u);
    ASSERT_NE(copy->mouth_mask, nullptr);
    EXPECT_NE(copy->mouth_mask, record.mouth_mask);
    EXPECT_EQ(copy->mouth_mask->count, 2);
    EXPECT_EQ(copy->mouth_mask->entries[2].mask[7], 9);
    EXPECT_EQ(copy->face_info.base_infos[0].id, 3);
    algorithm_result_face_st assigned;
    assigned = record;
    EXPECT_EQ(assigned.mouth_mask, record.mouth_mask) << "assignment shares the lists";

    record.clear();
    EXPECT_EQ(record.mouth_mask->count, 0);
    EXPECT_EQ(record.mouth_mask->capacity, 3) << "clear keeps the storage";
    EXPECT_EQ(record.face_info.face_count, 0);
    EXPECT_EQ(record.face_info.base_infos[0].id, 0);
    EXPECT_EQ(copy->mouth_mask->count, 2);
    EXPECT_NE(record.GetClassNameHash(), copy->mouth_mask->GetClassNameHash());

    algorithm_result_teeth_mask_info_st list;
    EXPECT_EQ(list.capacity, 1);
    EXPECT_EQ(list.count, 0);
    EXPECT_TRUE(list.reserve(1));
    EXPECT_EQ(list.capacity, 1);
    EXPECT_FALSE(list.reserve(-1));
}

// The display size (the space of face_info) is the image size times the
// scales, rounded; without a usable scale it is the image size.
TEST(FaceRecord, DisplaySizeIsTheImageSizeTimesItsScale) {
    const struct {
        int32_t image;
        double scale;
        int32_t display;
    } cases[] = {
        {640, double(512.f / 640.f), 512},  // 512 x 512 frame read at 640 x 640
        {360, double(720.f / 360.f), 720},  // 1280 x 720 frame read at 640 x 360
        {480, 1.0, 480},
        {639, double(1279.f / 639.f), 1279},
        {512, 0.0, 512},  // a cleared record
        {512, -2.0, 512},
        {512, std::nan(""), 512},
        {0, 2.0, 0},
        {-4, 2.0, 0},
        {1 << 30, 8.0, INT32_MAX},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.image << " x " << c.scale);
        algorithm_result_face_st record;
        record.image_width = c.image;
        record.image_height = c.image;
        record.scale_x = c.scale;
        record.scale_y = c.scale;
        EXPECT_EQ(VQE::faceDisplayWidth(record), c.display);
        EXPECT_EQ(VQE::faceDisplayHeight(record), c.display);
    }
}

// The real face node, over the scripted face module, feeds the real adapter.
TEST(FaceAdapterFrame, FaceNodeResultBecomesTheFaceRecord) {
    calv_test::FaceModels models;
    auto previous = ZaskAlgorithmAdapterManager::registerAdapterCreator(
        Zask::FACE, [] { return std::make_shared<ZaskFaceAdapter>(); });
    {
        auto manager = calv_test::makeManager(false, false, nullptr, &models.finder);
        calv_testing::OwnedAlgorithmManager bridgeOwner;
        LustrinEngine::LEAlgorithmManager& bridge = *bridgeOwner;
        manager->attachAlgorithmManager(&bridge);
        VRC::CBundle bundle;
        calv_test::BufferFrame frame(64, 48, &bundle);
        ZaskProcessInfo info = manager->getProcessInfo(calv_test::requirementOf({0}), VqeAlgorithmArrayExtParam());
        ASSERT_EQ(manager->prepare(info, frame.runtime), 0);
        ASSERT_EQ(manager->processAlgorithmTexture(info, frame.runtime), 0);
        EXPECT_EQ(models.module.predictCount, 1);
        auto* face = static_cast<algorithm_result_face_st*>(bundle.GetHandle("facedetect"));
        ASSERT_NE(face, nullptr);
        EXPECT_EQ(face, manager->getAlgorithmResult(0, 0, Zask::FACE));
        ASSERT_EQ(face->face_info.face_count, 1);
        EXPECT_EQ(face->face_info.base_infos[0].id, 100);
        EXPECT_GT(face->image_width, 0);
        // Display and image spaces differ by the scale (within truncation).
        EXPECT_NEAR(face->face_info.base_infos[0].rect.right,
                    face->image_face_info.base_infos[0].rect.right * face->scale_x, face->scale_x + 1.0);
        // face_info's points are in the frame's pixels: the record says so.
        EXPECT_EQ(VQE::faceDisplayWidth(*face), 64);
        EXPECT_EQ(VQE::faceDisplayHeight(*face), 48);
    }
    ZaskAlgorithmAdapterManager::registerAdapterCreator(Zask::FACE, previous);
}

TEST_F(FaceAdapterFixture, ConfigurationFileTurnsOnTheMaskProcessing) {
    calv_test::TempFolder effect("face_config");
    const std::string on = effect.write("face.json", "{\"isNeedFaceMaskProcess\": 1}");
    const std::string noKey = effect.write("nokey.json", "{\"other\": 1}");
    const std::string broken = effect.write("broken.json", "{not json");
    manager->getResourceFinder()->setEffectRoots({effect.path()});
    ZaskAlgorithmAdapterManager adapters(manager.get());
    adapter.setAdapterManager(&adapters);
    struct Row {
        const char* what;
        std::string path;
        bool dirty;
        bool maskProcess;
        int64_t ability;
    };
    const Row rows[] = {
        {"flag set", on, true, true, 0x53F},
        {"same path again", on, false, true, 0x53F},
        {"no flag", noKey, true, false, 0x3F},
        {"not JSON", broken, true, false, 0x3F},
        {"flag set again", on, true, true, 0x53F},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        VRC::CBundle paths;
        paths.SetString("faceDetect", row.path);
        bundle.SetBundle("algorithm_param_config_path", paths);
        EXPECT_EQ(adapter.checkParamDirty(process, runtime), row.dirty);
        EXPECT_EQ(adapter.isNeedFaceMaskProcess(), row.maskProcess);
        RequirementUpdateContext context{process, runtime, nullptr, false, 0};
        adapter.updateRequirement(faceNode, context);
        EXPECT_EQ(faceNode->getIntParams().at("face_detect_ability"), row.ability);
    }
}
