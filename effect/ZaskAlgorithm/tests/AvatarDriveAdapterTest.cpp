// The avatar-drive adapter: the record's geometry against the blit image,
// the bounded entries and landmarks, and its notification.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "algorithm_graph/Algorithm/AvatarDrive/AvatarDriveBuffer.h"
#include "algorithm_graph/Base/ZaskBuffer.h"
#include "algorithm_graph/Base/Graph.h"
#include "scene_engine/Runtime/Algorithm/Engine/LEAlgorithmResult.h"
#include "scene_engine/testing/OwnedAlgorithms.h"
#include "algorithm_graph/testing/ScriptedAlgorithm.h"
#include "effect/ZaskAlgorithm/AvatarDrive/ZaskAvatarDriveAdapter.h"
#include "effect/ZaskAlgorithm/Face/ZaskFaceAdapter.h"
#include "effect/ZaskAlgorithm/tests/AdapterTestSupport.h"
#include "effect/ZaskAlgorithm/tests/ManagerFixture.h"
#include "effect/base/EffectManager.h"
#include "effect/effect_framework/algorithm/AlgorithmResultAvatarDrive.h"
#include "effect/effect_framework/event/IEventProducer.h"
#include "effect/effect_framework/event/VqeEvent.h"
#include "foundation/tests/EngineLogCapture.h"
#include "render_core/core/CBundle.h"

using namespace VQE;
using LustrinEngine::SharePtr;

namespace {

struct AvatarEvents : VQS::IEventProducer {
    std::vector<std::unique_ptr<algorithm_result_avatar_drive_st>> seen;
    bool handle(const VQS::NtfEvent<algorithm_result_avatar_drive_st>* event) {
        EXPECT_EQ(event->m_layer, VQS::EVENT_QUEUE_LAYER_3);
        seen.emplace_back(event->m_data.clone());
        return true;
    }
};

class AvatarAdapterFixture : public ::testing::Test {
protected:
    void SetUp() override {
        events.InitEventSystem(effectManager.getEventSystem());
        ASSERT_TRUE(events.addConsumerFunc(&AvatarEvents::handle));
        blit = SharePtr<Zask::ZaskBlitImage>(new Zask::ZaskBlitImage());
        blit->setWidth(360);
        blit->setHeight(640);
        blit->setPixelFormat(Zask::LE_PIXEL_FORMAT_RGBA8);
        avatars = SharePtr<Zask::AvatarDriveBuffer>(new Zask::AvatarDriveBuffer());
        result.addResult(Zask::TEXTURE_BLIT, blit.get());
        result.addResult(Zask::AVATAR_DRIVE, avatars.get());
        texture.width = 720;
        texture.height = 1280;
        runtime.srcTexture = &texture;
        runtime.bundle = &bundle;
        runtime.timestamp = 12.5;
        target.reset(static_cast<algorithm_result_avatar_drive_st*>(adapter.makeOldResult()));
    }

    Zask::AvatarDriveInfo& addAvatar(int id, size_t landmarks) {
        SharePtr<Zask::AvatarDriveInfo> info(new Zask::AvatarDriveInfo());
        info->ID = id;
        info->succ = 1;
        info->alpha[74] = 0.5f;
        info->beta[51] = 0.25f;
        info->mvp[15] = 2.0f;
        info->affine_mat[8] = 3.0f;
        for (size_t k = 0; k < landmarks; ++k) info->landmarks.push_back({static_cast<float>(k), 1.0f});
        avatars->infos.push_back(info);
        return *info;
    }

    bool convert() {
        target->clear();
        ConversionContext context{process, runtime, nullptr, target.get(), nullptr, &result, &effectManager};
        return adapter.zask2OldAlgorithmResult(context);
    }

    EffectManager effectManager;
    AvatarEvents events;
    SharePtr<Zask::ZaskBlitImage> blit;
    SharePtr<Zask::AvatarDriveBuffer> avatars;
    calv_testing::OwnedAlgorithmResult resultOwner;
    LustrinEngine::LEAlgorithmResult& result = *resultOwner;
    VRC::CBundle bundle;
    vqe_src_texture_st texture;
    ZaskRuntimeInfo runtime;
    ZaskProcessInfo process;
    ZaskAvatarDriveAdapter adapter;
    std::unique_ptr<algorithm_result_avatar_drive_st> target;
};

}  // namespace

TEST_F(AvatarAdapterFixture, GeometryAgainstTheBlitImageAndCopiedEntries) {
    addAvatar(5, 240);
    ASSERT_TRUE(convert());
    EXPECT_DOUBLE_EQ(target->scale_x, 2.0);
    EXPECT_DOUBLE_EQ(target->scale_y, 2.0);
    EXPECT_EQ(target->width, 360);
    EXPECT_EQ(target->height, 640);
    EXPECT_EQ(target->stride, 1440);
    EXPECT_DOUBLE_EQ(target->timestamp, 12.5);
    ASSERT_EQ(target->count, 1);
    const AvatarDriveEntry& entry = target->entries[0];
    EXPECT_EQ(entry.ID, 5);
    EXPECT_EQ(entry.succ, 1);
    EXPECT_FLOAT_EQ(entry.alpha[74], 0.5f);
    EXPECT_FLOAT_EQ(entry.beta[51], 0.25f);
    EXPECT_FLOAT_EQ(entry.mvp[15], 2.0f);
    EXPECT_FLOAT_EQ(entry.affine_mat[8], 3.0f);
    EXPECT_FLOAT_EQ(entry.landmarks[239][0], 239.0f);
    EXPECT_EQ(bundle.GetHandle("avatarDrive"), target.get());
    effectManager.getEventSystem()->processNtf(10000);
    ASSERT_EQ(events.seen.size(), 1u);
    EXPECT_EQ(events.seen[0]->entries[0].ID, 5);
    EXPECT_EQ(events.seen[0]->stride, 1440);
}

TEST_F(AvatarAdapterFixture, EntriesAndLandmarksAreBoundedByTheRecord) {
    struct Row {
        const char* what;
        int avatars;
        size_t landmarks;
        int32_t count;
        size_t copied;
    };
    const Row rows[] = {
        {"four avatars", 4, 10, 3, 10},
        {"too many landmarks", 1, 300, 1, 240},
        {"short landmark list", 1, 7, 1, 7},
        {"no avatars", 0, 0, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        avatars->infos.clear();
        for (int i = 0; i < row.avatars; ++i) addAvatar(i + 1, row.landmarks);
        ASSERT_TRUE(convert());
        ASSERT_EQ(target->count, row.count);
        if (row.count == 0) continue;
        EXPECT_EQ(target->entries[row.count - 1].ID, row.count);
        EXPECT_FLOAT_EQ(target->entries[0].landmarks[row.copied - 1][0], static_cast<float>(row.copied - 1));
        if (row.copied < 240) {
            EXPECT_FLOAT_EQ(target->entries[0].landmarks[row.copied][1], 0.0f);
        }
    }
}

TEST_F(AvatarAdapterFixture, MissingBlitImageFailsWithoutPublishing) {
    result.clearResults();
    result.addResult(Zask::AVATAR_DRIVE, avatars.get());
    calv_testing::EngineLogCapture log;
    EXPECT_FALSE(convert());
    EXPECT_EQ(log.count("blitBuffer"), 1);
    EXPECT_FALSE(bundle.ContainsKey("avatarDrive"));
    effectManager.getEventSystem()->processNtf(10000);
    EXPECT_TRUE(events.seen.empty());
}

TEST(AvatarDriveRecord, ClearZeroesEverythingAndResetsTheScales) {
    algorithm_result_avatar_drive_st record;
    EXPECT_DOUBLE_EQ(record.scale_x, 1.0);
    record.header[0] = 4;
    record.count = 2;
    record.entries[1].ID = 8;
    record.scale_y = 3.0;
    std::unique_ptr<algorithm_result_avatar_drive_st> copy(record.clone());
    record.clear();
    EXPECT_EQ(record.header[0], 0u);
    EXPECT_EQ(record.count, 0);
    EXPECT_EQ(record.entries[1].ID, 0);
    EXPECT_DOUBLE_EQ(record.scale_y, 1.0);
    EXPECT_EQ(copy->entries[1].ID, 8);
    EXPECT_EQ(copy->header[0], 4u);
    EXPECT_STREQ(copy->getClassName(), "algorithm_result_avatar_drive_st");
}

// A whole frame through the manager: the avatar requirement builds the face
// node and the avatar node behind it, a scripted avatar node writes two
// avatars, and the registered adapter publishes and posts the record with
// the scales of the frame against the blit image.
TEST(AvatarDriveFrame, RequirementBuildsTheNodesAndTheRecordReachesTheBundleAndTheBus) {
    registerZaskFaceAdapter();
    registerZaskAvatarDriveAdapter();
    Zask::testing::AlgorithmScript script;
    script.inputs = {{0, Zask::RESULT_BLIT_IMAGE}, {1, Zask::RESULT_FACE}};
    script.outputs = {{0, Zask::RESULT_AVATAR_DRIVE}};
    script.writer = [](Zask::testing::ScriptedAlgorithm&, Zask::ZaskAlgorithmNodeContext&, Zask::ZaskBuffer& buffer,
                       uint32_t) {
        auto& avatars = dynamic_cast<Zask::AvatarDriveBuffer&>(buffer);
        avatars.infos.clear();
        for (int id : {7, 8}) {
            SharePtr<Zask::AvatarDriveInfo> info(new Zask::AvatarDriveInfo());
            info->ID = id;
            info->succ = 1;
            info->alpha[0] = 0.5f;
            info->landmarks.assign(240, {1.0f, 2.0f});
            avatars.infos.push_back(info);
        }
    };
    Zask::testing::ScopedScriptedType avatarAlgorithm(Zask::AVATAR_DRIVE, script);
    EffectManager effectManager;
    AvatarEvents events;
    events.InitEventSystem(effectManager.getEventSystem());
    ASSERT_TRUE(events.addConsumerFunc(&AvatarEvents::handle));
    calv_test::KeyFrame run(&effectManager);
    ASSERT_NO_FATAL_FAILURE(run.process("avatarDrive"));
    Zask::Graph* graph = run.manager->getDefaultGraph();
    ASSERT_NE(graph->getNode("face_0"), nullptr);
    ASSERT_NE(graph->getNode("avatar_drive_0"), nullptr);
    auto* record = static_cast<algorithm_result_avatar_drive_st*>(run.bundle.GetHandle("avatarDrive"));
    ASSERT_NE(record, nullptr);
    effectManager.getEventSystem()->processNtf(10000);
    ASSERT_EQ(events.seen.size(), 1u);
    for (const algorithm_result_avatar_drive_st* seen : {record, events.seen[0].get()}) {
        EXPECT_EQ(seen->count, 2);
        EXPECT_EQ(seen->entries[1].ID, 8);
        EXPECT_FLOAT_EQ(seen->entries[0].alpha[0], 0.5f);
        EXPECT_FLOAT_EQ(seen->entries[1].landmarks[239][1], 2.0f);
        ASSERT_GT(seen->width, 0);
        EXPECT_EQ(seen->stride, seen->width * 4);
        EXPECT_NEAR(seen->scale_x, 72.0 / seen->width, 1e-6);
    }
}
