#pragma once
// The avatar-drive adapter: puts the avatar-drive node ("avatar_drive_0", fed
// by the blit and the face node) into the graph and converts up to three
// faces' avatar parameters into algorithm_result_avatar_drive_st, published
// as "avatarDrive" and posted on the bus.

#include "effect/ZaskAlgorithm/ZaskAdapterBase.h"

namespace VQE {

class ZaskAvatarDriveAdapter : public ZaskAdapterBase {
public:
    ZaskAvatarDriveAdapter();

    int getAdditionalResources(const char* const** out) override;
    Zask::GraphNode* getOrCreateNode(const VqeRequirement& requirement, Zask::Graph* graph) override;
    algorithm_internal_result_st* makeOldResult() override;

protected:
    bool _zask2OldAlgorithmResult(ConversionContext& context) override;
};

void registerZaskAvatarDriveAdapter();

}  // namespace VQE
