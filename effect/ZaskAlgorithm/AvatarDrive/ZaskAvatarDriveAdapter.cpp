#include "effect/ZaskAlgorithm/AvatarDrive/ZaskAvatarDriveAdapter.h"

#include <algorithm>
#include <cstring>

#include "algorithm_graph/Algorithm/AvatarDrive/AvatarDriveBuffer.h"
#include "algorithm_graph/Base/Graph.h"
#include "algorithm_graph/Base/ZaskAlgorithmNode.h"
#include "algorithm_graph/Base/ZaskBuffer.h"
#include "algorithm_graph/Base/internal/AssertLine.h"
#include "scene_engine/Runtime/Algorithm/Engine/LEAlgorithmResult.h"
#include "effect/ZaskAlgorithm/ZaskAlgorithmAdapterManager.h"
#include "effect/ZaskAlgorithm/ZaskAlgorithmConstants.h"
#include "effect/effect_framework/algorithm/AlgorithmResultAvatarDrive.h"
#include "effect/effect_framework/event/VqeEvent.h"
#include "render_core/core/CBundle.h"
#include "scene_engine/Runtime/Algorithm/Advanced/LTGSceneResultViews.h"

namespace VQE {

namespace {
const char* const kAvatarModels[] = {"avatar_drive/zv_avatar_drive_v1.0.model"};
constexpr const char* kAvatarNodeName = "avatar_drive_0";
}  // namespace

ZaskAvatarDriveAdapter::ZaskAvatarDriveAdapter() {
    m_type = Zask::AVATAR_DRIVE;
    m_resultType = Zask::RESULT_AVATAR_DRIVE;
    m_nodeName = kAvatarNodeName;
    m_dependencies = {Zask::FACE};
}

int ZaskAvatarDriveAdapter::getAdditionalResources(const char* const** out) {
    if (out) *out = kAvatarModels;
    return 1;
}

Zask::GraphNode* ZaskAvatarDriveAdapter::getOrCreateNode(const VqeRequirement& requirement, Zask::Graph* graph) {
    Zask::GraphNode* node = ZaskAdapterBase::getOrCreateNode(requirement, graph);
    if (!node) {
        ZASK_ASSERT_LINE("graphNode");
        return nullptr;
    }
    Zask::GraphNode* blit = graph->getNode(DEFAUT_BLIT_NODE_NAME);
    if (!blit) {
        ZASK_ASSERT_LINE("blitNode");
        return node;
    }
    graph->linkNode(blit, node);
    Zask::GraphNode* face = graph->getNode(DEFAUT_FACE_NODE_NAME);
    if (!face) {
        ZASK_ASSERT_LINE("faceNode");
        return node;
    }
    graph->linkNode(face, 0, node, 1);
    return node;
}

algorithm_internal_result_st* ZaskAvatarDriveAdapter::makeOldResult() {
    return new algorithm_result_avatar_drive_st();
}

bool ZaskAvatarDriveAdapter::_zask2OldAlgorithmResult(ConversionContext& context) {
    const LustrinEngine::LEAlgorithmResult& result = *context.leResult;
    const Zask::ZaskBlitImage* blit = result.getBlitImage();
    if (!blit || blit->getWidth() == 0 || blit->getHeight() == 0) {
        ZASK_ASSERT_LINE("blitBuffer");
        return false;
    }
    auto* target = dynamic_cast<algorithm_result_avatar_drive_st*>(context.target);
    if (!target) {
        ZASK_ASSERT_LINE("context.target != nullptr");
        return false;
    }
    const int32_t w = static_cast<int32_t>(blit->getWidth());
    const int32_t h = static_cast<int32_t>(blit->getHeight());
    target->scale_x = static_cast<float>(context.runtimeInfo.getWidth()) / static_cast<float>(w);
    target->scale_y = static_cast<float>(context.runtimeInfo.getHeight()) / static_cast<float>(h);
    target->timestamp = context.runtimeInfo.timestamp;
    target->width = w;
    target->height = h;
    target->stride = w * 4;

    const int n = std::min(std::max(result.getAvatarDriveCount(), 0), algorithm_result_avatar_drive_st::kMaxEntries);
    target->count = n;
    for (int i = 0; i < n; ++i) {
        AvatarDriveEntry& entry = target->entries[i];
        const Zask::AvatarDriveInfo* info = LustrinEngine::recordOf(result.getAvatarDriveInfo(i));
        if (!info) {
            entry = AvatarDriveEntry();
            continue;
        }
        std::copy(info->alpha, info->alpha + AvatarDriveEntry::kAlpha, entry.alpha);
        std::copy(info->beta, info->beta + AvatarDriveEntry::kBeta, entry.beta);
        const size_t points =
            std::min(info->landmarks.size(), static_cast<size_t>(AvatarDriveEntry::kLandmarks));
        for (size_t k = 0; k < points; ++k) {
            entry.landmarks[k][0] = info->landmarks[k].x;
            entry.landmarks[k][1] = info->landmarks[k].y;
        }
        std::copy(info->rot, info->rot + 3, entry.rot);
        std::copy(info->mvp, info->mvp + 16, entry.mvp);
        std::copy(info->mv, info->mv + 16, entry.mv);
        std::copy(info->affine_mat, info->affine_mat + 9, entry.affine_mat);
        entry.succ = info->succ;
        entry.ID = info->ID;
        entry.action = info->action;
    }

    if (context.runtimeInfo.bundle) context.runtimeInfo.bundle->SetHandle("avatarDrive", target);
    postNotification(context, VQS::NtfEvent<algorithm_result_avatar_drive_st>(*target, VQS::EVENT_QUEUE_LAYER_3));
    return true;
}

void registerZaskAvatarDriveAdapter() {
    static const bool registered = [] {
        ZaskAlgorithmAdapterManager::registerAdapterCreator(Zask::AVATAR_DRIVE,
                                                            [] { return std::make_shared<ZaskAvatarDriveAdapter>(); });
        return true;
    }();
    (void)registered;
}

}  // namespace VQE
